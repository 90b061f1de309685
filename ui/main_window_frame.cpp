#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include "ui/editor_view.h"
#include "ui/main_window.h"
#include "ui/widgets.h"

namespace kelvo::ui {

namespace {

// Distances from the work panel's bottom edge of the controls anchored to it.
constexpr int BevelFromBottom = 61;
constexpr int ReadInitFromBottom = 47;
constexpr int WriteFromBottom = 45;

}  // namespace

void MainWindow::place_frame() {
    const int w = width();
    const int h = height();
    const int tool_bar = scale_(ToolBarHeight);
    const int status_bar = scale_(StatusBarHeight);
    const int status_line = scale_(StatusLineHeight);
    tool_bar_->setGeometry(0, 0, w, tool_bar);
    status_bar_->setGeometry(0, h - status_bar, w, status_bar);
    status_line_->setGeometry(0, h - status_bar - status_line, w, status_line);
    work_panel_->setGeometry(0, tool_bar, w, h - tool_bar - status_line - status_bar);
}

void MainWindow::place_bottom_rows() {
    const int h = work_panel_->height();
    command_divider_->move(command_divider_->x(), h - scale_(BevelFromBottom));
    read_button_->move(read_button_->x(), h - scale_(ReadInitFromBottom));
    write_button_->move(write_button_->x(), h - scale_(WriteFromBottom));
    init_button_->move(init_button_->x(), h - scale_(ReadInitFromBottom));
    compare_button_->move(compare_button_->x(), h - scale_(ReadInitFromBottom));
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
    // A window manager may frame the window without moving or resizing it,
    // so the frame is looked for a few times after the window is mapped.
    auto* look = new QTimer(this);
    look->setInterval(100);
    connect(look, &QTimer::timeout, this, [this, look, tries = 0]() mutable {
        fit_outer_height();
        if (outer_fitted_ || ++tries >= 30) look->deleteLater();
    });
    look->start();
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
