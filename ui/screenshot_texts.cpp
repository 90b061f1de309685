/*
 * Lists the texts a window or menu draws, and where, as a JSON array written to a file.
 * write_text_rects takes a menu's entries from its actions, then walks the child widgets, asking
 * drawn_text for each one's text and rectangle. Rectangles start in a control's own pixels, are
 * moved into the top widget's, and are scaled to the picture's pixels last. Texts go out as the
 * controls hold them, including any & that marks a mnemonic.
 */
#include "ui/screenshot_texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>

namespace kelvo::ui {

namespace {

// An empty text means there is nothing to list; write_text_rects drops such an entry.
struct DrawnText {
    QString kind;
    QString text;
    QRect rect;  // in the control's own pixels
};

// The rectangle the control's text is drawn in, and the text; an empty
// text when it draws none.
DrawnText drawn_text(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text().isEmpty()) return {};
        return {QStringLiteral("label"), label->text(), label->contentsRect()};
    }
    // Check boxes and radio buttons are QAbstractButtons too, so they must be tested before the
    // general button case, which would take in the indicator as well as the text.
    if (auto* check = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = check->text();
        const QRect r = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
        return {QStringLiteral("check box"), check->text(), r};
    }
    if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        const QRect r = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
        return {QStringLiteral("radio button"), radio->text(), r};
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (button->text().isEmpty()) return {};
        const QString kind =
            qobject_cast<QToolButton*>(w) ? QStringLiteral("tool button") : QStringLiteral("button");
        return {kind, button->text(), button->rect().adjusted(3, 3, -3, -3)};
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // Only text shown as typed counts; a field that masks or hides its input is left out.
        if (edit->text().isEmpty() || edit->echoMode() != QLineEdit::Normal) return {};
        QStyleOptionFrame option;
        option.initFrom(edit);
        // initFrom does not fill in the frame's width, which the style takes off the field's edges
        // to find the contents.
        option.lineWidth = edit->hasFrame() ? 1 : 0;
        QRect r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        // The text itself (and the edit's margin beside it): a unit mark
        // drawn over the field's right end is a text of its own.
        const int width = edit->fontMetrics().horizontalAdvance(edit->text()) + 4;
        // Narrows the rectangle to the side the text stands on. For contents from 1 to 98 and a
        // text 26 wide, width is 30: right-aligned, the left edge moves to 68; otherwise the
        // rectangle keeps its left edge and becomes 30 wide. A text too long for the field keeps
        // the whole contents.
        if (width < r.width()) {
            if (edit->alignment() & Qt::AlignRight)
                r.setLeft(r.right() - width);
            else
                r.setWidth(width);
        }
        return {QStringLiteral("edit"), edit->text(), r};
    }
    if (auto* box = qobject_cast<QComboBox*>(w)) {
        if (box->currentText().isEmpty()) return {};
        QStyleOptionComboBox option;
        option.initFrom(box);
        // Also not filled in by initFrom; a style may place the text differently in an editable
        // box.
        option.editable = box->isEditable();
        const QRect r =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        return {QStringLiteral("list"), box->currentText(), r};
    }
    return {};
}

// Each number is cut to a whole pixel on its own: at ratio 1.5, x 5 and width 11 become 7 and 16.
QJsonArray rect_of(const QRect& r, double ratio) {
    return QJsonArray{int(r.x() * ratio), int(r.y() * ratio), int(r.width() * ratio),
                      int(r.height() * ratio)};
}

}  // namespace

bool write_text_rects(QWidget* top, double pixel_ratio, const QString& file) {
    QJsonArray texts;
    const auto add = [&](const QString& name, const QString& kind, const QString& text, bool enabled,
                         const QRect& rect) {
        // Also drops controls whose rectangle came out empty, such as those lying wholly outside
        // the top widget.
        if (text.isEmpty() || rect.isEmpty()) return;
        texts.append(QJsonObject{{QStringLiteral("name"), name},
                                 {QStringLiteral("kind"), kind},
                                 {QStringLiteral("text"), text},
                                 {QStringLiteral("enabled"), enabled},
                                 {QStringLiteral("rect"), rect_of(rect, pixel_ratio)}});
    };
    // A menu's entries are actions, not child widgets, so the walk below would not find them.
    if (auto* menu = qobject_cast<QMenu*>(top)) {
        for (QAction* item : menu->actions())
            if (!item->isSeparator() && item->isVisible())
                add(item->objectName().isEmpty() ? QStringLiteral("menu item") : item->objectName(),
                    QStringLiteral("menu item"), item->text(), item->isEnabled(),
                    menu->actionGeometry(item).adjusted(2, 1, -2, -1));
    }
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // Menus and dialogs can be children of the window yet are windows themselves, and are not
        // part of its picture. The test also means top must be a window, or no child would pass.
        if (!w->isVisibleTo(top) || w->window() != top) continue;
        const DrawnText drawn = drawn_text(w);
        // Moves the rectangle from the control's pixels to top's; what sticks out beyond top is
        // cut off as it is added.
        const QRect rect(w->mapTo(top, drawn.rect.topLeft()), drawn.rect.size());
        add(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(),
            drawn.kind, drawn.text, w->isEnabled(), rect.intersected(top->rect()));
    }
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // Even an empty list is written as a pair of brackets, so finding no texts still counts as
    // success; a failed write gives -1.
    return out.write(QJsonDocument(texts).toJson()) > 0;
}

}  // namespace kelvo::ui
