// The top row of the work panel: which COM port the adapter is on, which
// board path it takes, and the CAN node address beside the board box (shown
// for the CAN board only). A choice goes to the session at once; the row
// says so, for the window to follow.
#pragma once

#include <QObject>

#include "session/session.h"
#include "ui/window_scale.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace kelvo::ui {

class LinkChoices : public QObject {
    Q_OBJECT

public:
    // Builds the row on panel (the work panel), drawn at scale. session must
    // outlive the row.
    LinkChoices(Session& session, QWidget* panel, const WindowScale& scale);

    QComboBox* port_box() const { return port_box_; }

    // Once, as the window first shows: the stored rows (a row out of range
    // shows none; choosing from code runs no change handler), and the node
    // address as two hex digits, taken as an edit would take it when it
    // differs from the field's first text.
    void show_stored();
    // After the language switch has given the labels their captions: the
    // node address's tooltip, and the lists and the node address named
    // after their captions, for assistive technology.
    void show_language(int language);
    // The node-address field and its caption, shown and enabled for the CAN
    // board only.
    void show_node_address_for_board();

signals:
    void port_chosen();
    void board_chosen();

private:
    void connect_controls();
    void on_port_chosen(int row);
    void on_board_chosen(int row);
    // Typed into the node-address field: upper case only, taken at once.
    void on_node_address_typed(const QString& text);
    void on_node_address_edited();
    // Leaving the node-address field (or Enter): it shows the address the
    // next transfer uses, two hex digits, whatever was typed.
    void show_node_address_in_use();

    Session& session_;
    QLabel* port_label_ = nullptr;
    QComboBox* port_box_ = nullptr;
    QLabel* board_label_ = nullptr;
    QComboBox* board_box_ = nullptr;
    QLabel* node_address_label_ = nullptr;
    QLineEdit* node_address_edit_ = nullptr;
};

}  // namespace kelvo::ui
