/*
 * Builds the port, board and node-address controls and keeps them in step with the session, which
 * holds the choices. A user's change runs a handler that writes to the session first and then, for
 * the two lists, emits a signal. Values going the other way are set without running those
 * handlers: the lists are blocked, and the address field is watched through textEdited, which
 * setText does not emit. The constructor leaves the first rows selected and the address field
 * hidden until show_stored brings in the session's values.
 */
#include "ui/link_choices.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <utility>

#include "link/boards.h"
#include "texts/accessible_texts.h"
#include "texts/window_texts.h"
#include "ui/accessibility.h"
#include "ui/port_box.h"
#include "ui/qt_strings.h"
#include "ui/widgets.h"
#include "ui/window_controls.h"

namespace kelvo::ui {

namespace {

constexpr int PortCount = 8;

QLabel* make_label(QWidget* panel, WindowControl control, Qt::Alignment alignment, QRect place) {
    auto* label = new QLabel(designed_text(control), panel);
    name_control(label, control);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setGeometry(place);
    return label;
}

}  // namespace

// The panel is the parent of this object and of the widgets, so it deletes them all. Signals are
// connected last: selecting a first row while the lists are filled would otherwise call
// select_port and select_board before the stored rows were read.
LinkChoices::LinkChoices(Session& session, QWidget* panel, const WindowScale& scale)
    : QObject(panel), session_(session) {
    port_label_ = make_label(panel, WindowControl::PortLabel, Qt::AlignLeft, scale.rect(40, 4, 48, 20));
    port_box_ = new NamedComboBox(panel);
    name_control(port_box_, WindowControl::PortBox);
    // Row n - 1 holds COMn, so row 2 is COM3; the session is given the row, not the port number.
    for (int n = 1; n <= PortCount; ++n) port_box_->addItem(QStringLiteral("COM%1").arg(n));
    port_box_->setGeometry(scale.rect(88, 4, 80, 20));
    port_box_->setCurrentIndex(0);
    show_marked_port_rows(port_box_);
    port_label_->setBuddy(port_box_);

    board_label_ = make_label(panel, WindowControl::BoardLabel, Qt::AlignRight, scale.rect(412, 4, 74, 20));
    board_box_ = new NamedComboBox(panel);
    name_control(board_box_, WindowControl::BoardBox);
    for (const Board& board : boards())
        board_box_->addItem(QString::fromUtf8(board.caption.data(), qsizetype(board.caption.size())));
    board_box_->setGeometry(scale.rect(488, 4, 110, 20));
    board_box_->setCurrentIndex(0);
    board_label_->setBuddy(board_box_);

    // Made after the board box, so that Tab reaches it next.
    node_address_label_ =
        make_label(panel, WindowControl::NodeAddressLabel, Qt::AlignRight, scale.rect(296, 4, 74, 20));
    node_address_edit_ = new QLineEdit(QStringLiteral("25"), panel);
    name_control(node_address_edit_, WindowControl::NodeAddressEdit);
    node_address_edit_->setMaxLength(4);
    node_address_edit_->setEnabled(false);
    node_address_edit_->setGeometry(scale.rect(372, 4, 40, 20));
    node_address_label_->setBuddy(node_address_edit_);
    node_address_label_->hide();
    node_address_edit_->hide();
    connect_controls();
}

void LinkChoices::connect_controls() {
    connect(node_address_edit_, &QLineEdit::textEdited, this, &LinkChoices::on_node_address_typed);
    connect(node_address_edit_, &QLineEdit::editingFinished, this, &LinkChoices::show_node_address_in_use);
    connect(port_box_, &QComboBox::currentIndexChanged, this, &LinkChoices::on_port_chosen);
    connect(board_box_, &QComboBox::currentIndexChanged, this, &LinkChoices::on_board_chosen);
}

void LinkChoices::show_stored() {
    {
        const QSignalBlocker port_block(port_box_);
        const QSignalBlocker board_block(board_box_);
        const int port_row = session_.settings().link.port_row;
        const int board_row = session_.settings().link.board_row;
        // With eight ports, rows 0 to 7 are kept; 8 or a negative row becomes -1, which leaves
        // nothing selected.
        port_box_->setCurrentIndex(port_row >= 0 && port_row < port_box_->count() ? port_row : -1);
        board_box_->setCurrentIndex(board_row >= 0 && board_row < board_box_->count() ? board_row : -1);
    }
    const QString node_text = qs(session_.node_address_text());
    if (node_address_edit_->text() != node_text) {
        node_address_edit_->setText(node_text);
        // setText emits no textEdited, so the session has to be told here.
        on_node_address_edited();
    }
    // The blocked board list did not run on_board_chosen, so the address field is shown or hidden
    // here.
    show_node_address_for_board();
}

void LinkChoices::show_language(int language) {
    node_address_edit_->setToolTip(qs(text_in(WindowTexts, "NodeAddrTip", language)));
    for (auto [label, named] : {std::pair<QLabel*, QWidget*>{port_label_, port_box_},
                                {board_label_, board_box_},
                                {node_address_label_, node_address_edit_}})
        named->setAccessibleName(qs(caption_name(label->text().toStdString())));
}

void LinkChoices::show_node_address_for_board() {
    // With no board selected the pointer is null, and the field is hidden as for a board that
    // lacks can_envelope.
    const bool can = session_.board() != nullptr && session_.board()->can_envelope;
    node_address_edit_->setEnabled(can);
    node_address_edit_->setVisible(can);
    node_address_label_->setVisible(can);
}

void LinkChoices::on_port_chosen(int row) {
    session_.select_port(row);
    emit port_chosen();
}

void LinkChoices::on_board_chosen(int row) {
    // The session must change first, since the next call reads session_.board().
    session_.select_board(row);
    show_node_address_for_board();
    emit board_chosen();
}

void LinkChoices::on_node_address_typed(const QString& text) {
    const QString upper = text.toUpper();
    if (upper != text) {
        // setText moves the cursor to the end. Typing "a" between the digits of "25" leaves it at
        // 2 in "2a5"; without restoring it, it would jump to 3.
        const int cursor = node_address_edit_->cursorPosition();
        node_address_edit_->setText(upper);
        node_address_edit_->setCursorPosition(cursor);
    }
    on_node_address_edited();
}

void LinkChoices::on_node_address_edited() {
    // Reads the field, not the signal's text, so the session gets the upper-case form.
    session_.take_node_address_text(node_address_edit_->text().toStdString());
}

void LinkChoices::show_node_address_in_use() {
    const QString in_use = qs(session_.node_address_text());
    if (node_address_edit_->text() != in_use) node_address_edit_->setText(in_use);
}

}  // namespace kelvo::ui
