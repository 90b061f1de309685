// The window's frame: the parts placed in the client area, the rows kept
// near the work panel's bottom edge, the shown height and the place on the
// screen.
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>

#include "ui/editor_view.h"
#include "ui/main_window.h"
#include "ui/servo_commands.h"
#include "ui/tool_bar.h"

namespace kelvo::ui {

void MainWindow::place_frame() {
    const int w = width();
    const int h = height();
    const int tool_bar = scale_(ToolBarHeight);
    tool_bar_->bar()->setGeometry(0, 0, w, tool_bar);
    const int status = connection_->place(w, h);
    work_panel_->setGeometry(0, tool_bar, w, h - tool_bar - status);
}

void MainWindow::place_bottom_rows() {
    const int h = work_panel_->height();
    commands_->place_bottom_row(h);
    view_->place_bottom_rows(h);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == work_panel_ && event->type() == QEvent::Resize) place_bottom_rows();
    return QWidget::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_frame();
    fit_outer_height();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    fit_outer_height();
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    on_first_show();
    centre_on_screen();
    frame_look_->start();
}

// The window is to be 480 designed pixels tall with its frame. The frame is known
// only once a window manager has put one around the window; until then (and
// without a window manager) the client area is the whole height.
void MainWindow::fit_outer_height() {
    if (!shown_ || outer_fitted_ || !isVisible()) return;
    const int frame = frameGeometry().height() - height();
    const int outer = scale_(ShownOuterHeight);
    if (frame <= 0 || frame >= outer / 2) return;
    outer_fitted_ = true;
    setFixedHeight(outer - frame);
    centre_on_screen();
}

void MainWindow::centre_on_screen() {
    QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (s == nullptr) return;
    const QRect area = s->availableGeometry();
    const QRect outer = frameGeometry();
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

}  // namespace kelvo::ui
