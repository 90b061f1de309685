// The window's bottom edge: the status line and the status bar, with
// Connected or Unconnect (exactly one shows) and the maker's name; the
// connection poll that keeps them right; and the port help, the tooltips
// that say which device the chosen COM number leads to and why it did not
// open (on the port box and on the two labels).
#pragma once

#include <QObject>

#include "session/session.h"
#include "ui/window_scale.h"

class QComboBox;
class QLabel;
class QTimer;
class QWidget;

namespace kelvo::ui {

class PanelStatusBar;

class ConnectionBar : public QObject {
    Q_OBJECT

public:
    // Designed pixels of the separator line and of the bar below it.
    static constexpr int LineHeight = 3;
    static constexpr int BarHeight = 21;
    // The labels' baseline, from the bar's top edge: their text sits in the
    // panels drawn on the bar with room to spare below it at every scale.
    static constexpr int TextBaseline = 17;

    // Builds the line, the bar and its labels on window, drawn at scale, and
    // starts the poll; port_box is the box whose help it keeps. session must
    // outlive the bar.
    ConnectionBar(Session& session, QWidget* window, QComboBox* port_box, const WindowScale& scale);

    // Puts the line and the bar along the bottom of a client area that wide
    // and high; the height they take.
    int place(int width, int height);
    // Once, as the window first shows: the labels, made on the window, move
    // onto the bar.
    void settle_labels();
    // After a change of language: each label as wide as its caption.
    void fit_labels();

    // A tick: opens or closes the port as the session decides, keeps the
    // port help, and shows the connection when it changed.
    void poll();
    // The poll waits while a transfer runs, and stops for good as the
    // window closes.
    void pause();
    void resume();
    void stop();

    // The tooltips in the language in use; a tooltip is written only when it
    // changes.
    void show_port_help();

signals:
    // The connection differs from the last one shown.
    void connection_changed();

private:
    void connect_controls();

    Session& session_;
    WindowScale scale_;
    QComboBox* port_box_;
    QWidget* status_line_ = nullptr;  // the separator line above the status bar
    PanelStatusBar* status_bar_ = nullptr;
    QLabel* disconnected_label_ = nullptr;
    QLabel* connected_label_ = nullptr;
    QLabel* maker_label_ = nullptr;  // the maker's name
    QTimer* timer_ = nullptr;        // ticks every ConnectionPollInterval
};

}  // namespace kelvo::ui
