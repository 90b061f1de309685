/*
 * Rebuilds the title from the session on each timer tick and on direct calls to show, which stores
 * the language later ticks reuse. The window owns this object as its QObject parent, and this
 * object owns the timer.
 */
#include "ui/window_title.h"

#include <QTimer>
#include <QWidget>

#include "texts/text_table.h"
#include "texts/window_sentences.h"
#include "ui/qt_strings.h"

namespace kelvo::ui {

WindowTitle::WindowTitle(Session& session, QWidget* window)
    : QObject(window), session_(session), window_(window), look_(new QTimer(this)) {
    look_->setInterval(LookInterval);
    connect(look_, &QTimer::timeout, this, &WindowTitle::refresh);
}

void WindowTitle::start() { look_->start(); }

void WindowTitle::stop() { look_->stop(); }

void WindowTitle::show(int language) {
    language_ = language;
    const QString title = qs(window_title_text(text_in(TextTable, "UsbForm", language), session_.port_name(),
                                               session_.other_windows() > 0));
    // A tick that finds the same text leaves the window untouched.
    if (window_->windowTitle() != title) window_->setWindowTitle(title);
}

}  // namespace kelvo::ui
