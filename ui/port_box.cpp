/*
 * Lets the rows of a combo box's open list show a text other than their own. The marks sit in an
 * extra item role: mark_port_rows writes them, and the delegate that show_marked_port_rows
 * installs swaps them in when a row is drawn.
 */
#include "ui/port_box.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyledItemDelegate>

namespace kelvo::ui {

namespace {

constexpr int MarkRole = Qt::UserRole + 1;

class MarkedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base call sets the row's own text, so the swap must follow it.
        QStyledItemDelegate::initStyleOption(option, index);
        const QString mark = index.data(MarkRole).toString();
        if (!mark.isEmpty()) option->text = mark;
    }
};

}  // namespace

void show_marked_port_rows(QComboBox* box) { box->setItemDelegate(new MarkedRowDelegate(box)); }

void mark_port_rows(QComboBox* box, const std::vector<QString>& marks) {
    int widest = 0;
    const QFontMetrics metrics(box->view()->font());
    for (int row = 0; row < box->count(); ++row) {
        // Rows past the end of marks get an empty mark, which clears an old one: with 8 rows and 3
        // marks, rows 3 to 7 show their own text.
        const QString mark = row < int(marks.size()) ? marks[size_t(row)] : QString();
        if (box->itemData(row, MarkRole).toString() != mark) box->setItemData(row, mark, MarkRole);
        widest = std::max(widest, metrics.horizontalAdvance(mark.isEmpty() ? box->itemText(row) : mark));
    }
    // Room for the item's margins and a scroll bar.
    const int width = widest + 40;
    if (box->view()->minimumWidth() != width) box->view()->setMinimumWidth(width);
}

QString marked_port_row(const QComboBox* box, int row) {
    const QString mark = box->itemData(row, MarkRole).toString();
    return mark.isEmpty() ? box->itemText(row) : mark;
}

}  // namespace kelvo::ui
