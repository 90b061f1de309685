// Small widgets the window is built from: an edit that hands its focus
// changes and Up/Down keys to the editor model, the spinner's arrow pair, a
// clickable unit label, the bevel line and the status bar with its panels.
#pragma once

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "editor/controls.h"

namespace kelvo::ui {

// The frame of the window's dialogs: a title with the system menu and the
// close box, and no maximise box, since each keeps the size of what it
// shows (fixed on Windows too).
inline constexpr Qt::WindowFlags FixedDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// Sizes dialog to what it shows, between min_width and max_width, and
// fixes it there: it keeps that size until it is filled anew.
void fit_dialog(QWidget* dialog, int min_width, int max_width = QWIDGETSIZE_MAX);

// The window's font: the CJK fonts installed on the system, so Chinese and
// Latin texts share one face; each character is drawn with the first family
// that has it. pixel_size is the height in pixels.
QFont kelvo_font(int pixel_size = 12);

// The families kelvo_font() tries, in order, of those installed that write
// Simplified Chinese: the well-known CJK faces first (Noto Sans CJK SC,
// Source Han Sans, WenQuanYi, ...), then every other one. Empty when none
// is installed, and the window then takes the system's sans-serif font.
QStringList chinese_font_families(const QStringList& installed);

// Lets the mouse wheel change box only while box has the focus. Over a list
// without the focus the wheel goes on to what holds it, so that turning it
// while passing over the window changes no setting; nor does the wheel give
// the list the focus, which would end the edit of the field being typed in.
// A click or Tab gives the list the focus as before.
void wheel_only_with_focus(QComboBox* box);

// The warning red of a pulse limit's text on palette's field background:
// a deep red on a light field, a light red on a dark one, each at least
// 4.5 times as bright or as dark as the field (WCAG AA).
QColor warning_text_colour(const QPalette& palette);

// An edit bound to a model edit. Up and Down never reach the line edit: they
// are reported by arrowKey (the model's key, pressed or released) and
// swallowed.
class ModelLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit ModelLineEdit(QWidget* parent = nullptr);

    // The red font of a pulse limit on the wrong side of neutral.
    void set_red(bool red);
    bool red() const { return red_; }

signals:
    void focusEntered();
    void focusLeft(Qt::FocusReason reason);
    void arrowKey(kelvo::EditKey key, bool pressed);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A new palette (another theme) gives the red its shade for the new
    // field colour.
    void changeEvent(QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    bool red_ = false;
};

// The spinner: an up arrow over a down arrow beside its edit. A press on an
// arrow steps once at once and again while held. Never takes the focus.
class UpDownArrows : public QWidget {
    Q_OBJECT

public:
    explicit UpDownArrows(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {16, 22}; }

    // What assistive technology reads as the spinner (ui/accessibility.h):
    // its field's value, range and step, in the field's units.
    struct Reading {
        double value = 0;
        double minimum = 0;
        double maximum = 0;
        double step = 1;
        bool operator==(const Reading&) const = default;
    };
    const Reading& reading() const { return reading_; }
    // Tells assistive technology when the value changed.
    void set_reading(const Reading& reading);
    // One step, as a press on an arrow gives (assistive technology's
    // increase and decrease); +1 up, -1 down.
    void step_once(int direction) { emit stepped(direction); }

signals:
    // +1 for the upper arrow, -1 for the lower one.
    void stepped(int direction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void step();
    void stop();

    int pressed_ = 0;  // the arrow held down, 0 for none
    QTimer repeat_;
    Reading reading_;
};

// A label that reports clicks (press and release inside it).
class ClickLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

// A sunken line along the widget's bottom edge.
class BevelLine : public QWidget {
public:
    explicit BevelLine(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A status bar that draws fixed-width sunken panels, left to right, with no
// text of their own; labels are placed on it as children.
class PanelStatusBar : public QStatusBar {
public:
    explicit PanelStatusBar(QWidget* parent = nullptr);
    void set_panel_widths(std::vector<int> widths);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<int> widths_;
};

}  // namespace kelvo::ui
