// The window's title: "Kelvo V1.09X" while it is the only Kelvo window open,
// with its port after it ("Kelvo V1.09X — COM3") while another is open, so
// that one window per adapter can be told apart in the task bar. The other
// windows are looked for once a second (session/open_windows.h); a change of
// port or language shows at once.
#pragma once

#include <QObject>

#include "session/session.h"

class QTimer;
class QWidget;

namespace kelvo::ui {

class WindowTitle : public QObject {
    Q_OBJECT

public:
    // Every how often the other windows are looked for.
    static constexpr int LookInterval = 1000;  // ms

    // session must outlive the title.
    WindowTitle(Session& session, QWidget* window);

    // Starts looking for the other windows (once the session has entered
    // the open windows).
    void start();
    void stop();
    // The title in language, for the port in use and the windows open now.
    void show(int language);
    // The same in the language last shown (after a change of port).
    void refresh() { show(language_); }

private:
    Session& session_;
    QWidget* window_;
    QTimer* look_ = nullptr;
    int language_ = 0;
};

}  // namespace kelvo::ui
