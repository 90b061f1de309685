/*
 * Picks the fonts of the interface, sizes dialogs and implements the small custom controls. The
 * controls hold no data rules of their own: they turn key, focus and mouse events into signals and
 * leave it to the receiver to change a value. Painting takes its colours from the palette or the
 * style, so a theme change carries through; only the warning red is fixed, in a light and a dark
 * shade. The arrows and the click label share one pattern, in which the press stores a state that
 * the release reads or clears.
 */
#include "ui/widgets.h"

#include <QAccessible>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

namespace kelvo::ui {

// Installed preferred faces come first, in table order, then the other installed ones in their
// given order, none twice. With "Foo", "WenQuanYi Zen Hei" and "Noto Sans CJK SC" installed, the
// result is "Noto Sans CJK SC", "WenQuanYi Zen Hei", "Foo". An empty list gives an empty list.
QStringList chinese_font_families(const QStringList& installed) {
    // The faces Debian's CJK font packages install, Simplified Chinese
    // first; Noto Sans CJK SC (fonts-noto-cjk) is the one the window was
    // drawn with.
    static constexpr const char* Preferred[] = {
#ifdef Q_OS_WIN
        // Windows' own faces first; Wine, which has neither, finds the host's.
        "Microsoft YaHei",    "SimSun",
#endif
        "Noto Sans CJK SC",   "Source Han Sans SC",
        "Source Han Sans CN", "WenQuanYi Micro Hei",
        "WenQuanYi Zen Hei",  "Noto Sans CJK TC",
        "Noto Sans CJK JP",   "Droid Sans Fallback",
        "AR PL UMing CN",     "AR PL UKai CN",
    };
    QStringList families;
    for (const char* name : Preferred)
        if (installed.contains(QLatin1String(name))) families << QString::fromLatin1(name);
    for (const QString& name : installed)
        if (!families.contains(name)) families << name;
    return families;
}

// Call it once the dialog has its contents, and again when they change: the first two lines
// replace the limits that setFixedSize left from the last call, so adjustSize can choose a new
// size between them.
void fit_dialog(QWidget* dialog, int min_width, int max_width) {
    dialog->setMinimumSize(min_width, 0);
    dialog->setMaximumSize(max_width, QWIDGETSIZE_MAX);
    dialog->adjustSize();
    dialog->setFixedSize(dialog->size());
}

QFont kelvo_font(int pixel_size) {
    QFont font;
    const QStringList families =
        chinese_font_families(QFontDatabase::families(QFontDatabase::SimplifiedChinese));
    // Without an installed face for Simplified Chinese the font keeps the application's default
    // family.
    if (!families.isEmpty()) font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixel_size);
    return font;
}

// --- The wheel over a list ---------------------------------------------------

namespace {

// Event filter that belongs to the list it watches, so it is deleted with it.
class WheelGuard : public QObject {
public:
    explicit WheelGuard(QComboBox* box) : QObject(box), box_(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != box_ || event->type() != QEvent::Wheel || box_->hasFocus()) return false;
        // Ignored and held back: the application hands the wheel on to the
        // list's parent.
        event->ignore();
        return true;
    }

private:
    QComboBox* box_;
};

}  // namespace

void wheel_only_with_focus(QComboBox* box) {
    // Qt's lists take the focus from the wheel (WheelFocus) before the
    // wheel reaches them.
    box->setFocusPolicy(Qt::StrongFocus);
    box->installEventFilter(new WheelGuard(box));
}

// --- ModelLineEdit ----------------------------------------------------------

ModelLineEdit::ModelLineEdit(QWidget* parent) : QLineEdit(parent) {}

// Lightness runs from 0 to 255. A white field (255) gets the dark red; a field of #202020 (32)
// gets the light one.
QColor warning_text_colour(const QPalette& palette) {
    return palette.color(QPalette::Base).lightness() < 128 ? QColor(0xFF, 0x6B, 0x6B)
                                                           : QColor(0xC0, 0x00, 0x00);
}

void ModelLineEdit::set_red(bool red) {
    if (red == red_) return;
    // Must be set before setPalette, which calls changeEvent at once: with the old value still
    // true, switching the red off would put it straight back.
    red_ = red;
    // Only the text colour is set; every other role stays inherited.
    QPalette p;
    if (red) p.setColor(QPalette::Text, warning_text_colour(palette()));
    setPalette(p);
}

void ModelLineEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    // The field's colour came from a new palette: the red follows it (and
    // setting it changes the palette once more, to the red it already has).
    if (event->type() != QEvent::PaletteChange || !red_) return;
    const QColor red = warning_text_colour(palette());
    // Ends the second pass that the setPalette below sets off.
    if (palette().color(QPalette::Text) == red) return;
    QPalette p;
    p.setColor(QPalette::Text, red);
    setPalette(p);
}

void ModelLineEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    emit focusEntered();
}

void ModelLineEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    emit focusLeft(event->reason());
}

namespace {

// Qt's arrow keys as the model's keys; None for every other key.
EditKey model_key(const QKeyEvent* event) {
    // Modifiers are not looked at, so Shift+Up counts as Up.
    switch (event->key()) {
        case Qt::Key_Up: return EditKey::Up;
        case Qt::Key_Down: return EditKey::Down;
        default: return EditKey::None;
    }
}

}  // namespace

void ModelLineEdit::keyPressEvent(QKeyEvent* event) {
    if (const EditKey key = model_key(event); key != EditKey::None) {
        // The line edit never sees the arrow keys. Auto-repeat is not filtered, so a held key
        // emits again with each repeated press.
        emit arrowKey(key, true);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void ModelLineEdit::keyReleaseEvent(QKeyEvent* event) {
    if (const EditKey key = model_key(event); key != EditKey::None) {
        emit arrowKey(key, false);
        event->accept();
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}

// --- UpDownArrows -----------------------------------------------------------

UpDownArrows::UpDownArrows(QWidget* parent) : QWidget(parent) {
    // A click on the arrows leaves the focus in the field being edited.
    setFocusPolicy(Qt::NoFocus);
    repeat_.setSingleShot(false);
    QObject::connect(&repeat_, &QTimer::timeout, this, [this] {
        // The first timeout comes after the 400 ms set by the press, the later ones every 60 ms:
        // steps at 0, 400, 460, 520 ms.
        repeat_.setInterval(60);
        step();
    });
}

void UpDownArrows::set_reading(const Reading& reading) {
    if (reading == reading_) return;
    const bool value_changed = reading.value != reading_.value;
    // Stored before the event goes out, so that a query made in answer to it finds the new value.
    reading_ = reading;
    if (value_changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, reading_.value);
        QAccessible::updateAccessibility(&event);
    }
}

void UpDownArrows::step() {
    if (pressed_ != 0) emit stepped(pressed_);
}

void UpDownArrows::stop() {
    pressed_ = 0;
    repeat_.stop();
    update();
}

void UpDownArrows::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    // 1 steps up, -1 down, 0 means not pressed. At height 21 the border is 10.5: y = 10 gives 1, y
    // = 11 gives -1.
    pressed_ = event->position().y() < height() / 2.0 ? 1 : -1;
    update();
    step();
    repeat_.setInterval(400);
    // A receiver of the first step may have disabled the control, which runs stop(); the repeat
    // must not start then.
    if (pressed_ != 0) repeat_.start();
}

void UpDownArrows::mouseReleaseEvent(QMouseEvent*) { stop(); }

void UpDownArrows::changeEvent(QEvent* event) {
    // A disabled widget gets no mouse release, so a running repeat has to end here.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) stop();
    QWidget::changeEvent(event);
}

void UpDownArrows::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int half = height() / 2;
    // The lower button takes the odd pixel: height 21 splits into 10 and 11.
    const QRect parts[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
    for (int i = 0; i < 2; ++i) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = parts[i];
        button.state |= QStyle::State_Raised;
        if ((i == 0 && pressed_ == 1) || (i == 1 && pressed_ == -1)) button.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &p, this);

        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = parts[i].adjusted(3, 2, -3, -2);
        style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &arrow,
                               &p, this);
    }
}

// --- ClickLabel -------------------------------------------------------------

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) { setFocusPolicy(Qt::NoFocus); }

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressed_ = true;
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The release arrives here even when the pointer has left the label, so dragging off it
    // cancels the click.
    const bool inside = rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton && pressed_ && inside) emit clicked();
    pressed_ = false;
    event->accept();
}

// --- BevelLine --------------------------------------------------------------

void BevelLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The dark line and the light one under it fill the last two rows: 8 and 9 at height 10.
    const int y = height() - 2;
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, y, width() - 1, y);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, y + 1, width() - 1, y + 1);
}

// --- PanelStatusBar ---------------------------------------------------------

PanelStatusBar::PanelStatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

void PanelStatusBar::set_panel_widths(std::vector<int> widths) {
    widths_ = std::move(widths);
    update();
}

// Replaces QStatusBar's own painting, so text given to showMessage would not be drawn.
void PanelStatusBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    int x = 0;
    for (int w : widths_) {
        // Two pixels stay free between panels: widths 100 and 50 give frames over x 0 to 97 and
        // 100 to 147.
        const QRect r(x, 2, w - 2, height() - 3);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        // Drawn after the darker edges, so the light colour owns the two corners they share.
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        x += w;
    }
}

}  // namespace kelvo::ui
