#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include "ui/editor_view.h"
#include "ui/usb_form.h"
#include "ui/widgets.h"

namespace kelvo::ui {

namespace {

// Distances from the work panel's bottom edge of the controls anchored to it.
constexpr int BevelFromBottom = 61;
constexpr int ReadInitFromBottom = 47;
constexpr int WriteFromBottom = 45;

}  // namespace

void UsbForm::place_frame() {
    const int w = width();
    const int h = height();
    ToolBar1->setGeometry(0, 0, w, ToolBarHeight);
    StatusBar1->setGeometry(0, h - StatusBarHeight, w, StatusBarHeight);
    Panel1->setGeometry(0, h - StatusBarHeight - Panel1Height, w, Panel1Height);
    WorkPanel->setGeometry(0, ToolBarHeight, w, h - ToolBarHeight - Panel1Height - StatusBarHeight);
}

void UsbForm::place_bottom_rows() {
    const int h = WorkPanel->height();
    Bevel1->move(Bevel1->x(), h - BevelFromBottom);
    ReadBtn->move(ReadBtn->x(), h - ReadInitFromBottom);
    WriteBtn->move(WriteBtn->x(), h - WriteFromBottom);
    InitBtn->move(InitBtn->x(), h - ReadInitFromBottom);
    CompareBtn->move(CompareBtn->x(), h - ReadInitFromBottom);
    view_->place_bottom_rows(h);
}

bool UsbForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == WorkPanel && event->type() == QEvent::Resize) place_bottom_rows();
    return QWidget::eventFilter(watched, event);
}

void UsbForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_frame();
    fit_outer_height();
}

void UsbForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    fit_outer_height();
}

void UsbForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    FormShow();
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

// The window is to be 480 pixels tall with its frame. The frame is known
// only once a window manager has put one around the window; until then (and
// without a window manager) the client area is the whole height.
void UsbForm::fit_outer_height() {
    if (!shown_ || outer_fitted_ || !isVisible()) return;
    const int frame = frameGeometry().height() - height();
    if (frame <= 0 || frame >= ShownOuterHeight / 2) return;
    outer_fitted_ = true;
    setFixedHeight(ShownOuterHeight - frame);
    centre_on_screen();
}

void UsbForm::centre_on_screen() {
    QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (s == nullptr) return;
    const QRect area = s->availableGeometry();
    const QRect outer = frameGeometry();
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

}  // namespace kelvo::ui
