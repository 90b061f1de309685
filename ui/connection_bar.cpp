#include "ui/connection_bar.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "ui/port_box.h"
#include "ui/qt_strings.h"
#include "ui/widgets.h"
#include "ui/window_controls.h"

namespace kelvo::ui {

namespace {

void set_tip(QWidget* widget, const std::string& text) {
    const QString tip = qs(text);
    if (widget->toolTip() != tip) widget->setToolTip(tip);
}

}  // namespace

ConnectionBar::ConnectionBar(Session& session, QWidget* window, QComboBox* port_box, const WindowScale& scale)
    : QObject(window), session_(session), scale_(scale), port_box_(port_box) {
    status_line_ = new QFrame(window);
    name_control(status_line_, WindowControl::StatusLine);
    // Filled with the palette's shadow colour, whichever theme is drawn.
    status_line_->setAutoFillBackground(true);
    status_line_->setBackgroundRole(QPalette::Dark);

    status_bar_ = new PanelStatusBar(window);
    name_control(status_bar_, WindowControl::StatusBar);
    status_bar_->set_panel_widths({scale_(120), scale_(50)});

    // Made on the window itself; the first show moves them onto the bar.
    const auto make_label = [window, &scale](WindowControl control, QRect place) {
        auto* label = new QLabel(designed_text(control), window);
        name_control(label, control);
        label->setGeometry(place);
        return label;
    };
    disconnected_label_ = make_label(WindowControl::DisconnectedLabel, scale.rect(30, 369, 60, 12));
    connected_label_ = make_label(WindowControl::ConnectedLabel, scale.rect(30, 369, 60, 12));
    connected_label_->hide();
    maker_label_ = make_label(WindowControl::MakerLabel, scale.rect(130, 369, 108, 12));

    timer_ = new QTimer(window);
    name_control(timer_, WindowControl::ConnectionPoll);
    timer_->setInterval(int(ConnectionPollInterval.count()));
    connect_controls();
    timer_->start();
}

void ConnectionBar::connect_controls() { connect(timer_, &QTimer::timeout, this, &ConnectionBar::poll); }

int ConnectionBar::place(int width, int height) {
    const int bar = scale_(BarHeight);
    const int line = scale_(LineHeight);
    status_bar_->setGeometry(0, height - bar, width, bar);
    status_line_->setGeometry(0, height - bar - line, width, line);
    return bar + line;
}

void ConnectionBar::settle_labels() {
    for (QLabel* label : {connected_label_, disconnected_label_, maker_label_}) {
        const bool hidden = label->isHidden();
        const int x = label->x();
        label->setParent(status_bar_);
        // One line of text, its baseline where the design has it; a font
        // whose lines are taller for their size than the design's does not
        // push the text down onto the panel's edge.
        const QFontMetrics metrics = label->fontMetrics();
        const int top = std::max(0, scale_(TextBaseline) - metrics.ascent());
        label->move(x, top);
        label->setFixedHeight(std::min(metrics.height(), scale_(BarHeight) - top));
        label->setHidden(hidden);
    }
}

void ConnectionBar::fit_labels() {
    for (QLabel* label : {disconnected_label_, connected_label_, maker_label_})
        label->resize(label->sizeHint().width(), label->height());
}

void ConnectionBar::poll() {
    const ConnectionChange change = session_.poll_connection();
    show_port_help();
    if (!change.changed) return;
    connected_label_->setVisible(change.connected);
    disconnected_label_->setVisible(!change.connected);
    emit connection_changed();
}

void ConnectionBar::pause() { timer_->stop(); }
void ConnectionBar::resume() { timer_->start(); }
void ConnectionBar::stop() { timer_->stop(); }

// Which device a COM number stands for and why it did not open; nothing
// else the window shows changes.
void ConnectionBar::show_port_help() {
    const int language = session_.settings().language;
    set_tip(port_box_, session_.port_box_help(language));
    std::vector<QString> marks;
    marks.reserve(size_t(port_box_->count()));
    for (int row = 0; row < port_box_->count(); ++row) marks.push_back(qs(session_.port_box_item(row)));
    mark_port_rows(port_box_, marks);
    set_tip(disconnected_label_, session_.open_failure_help(language));
    set_tip(connected_label_, session_.open_port_help(language));
}

}  // namespace kelvo::ui
