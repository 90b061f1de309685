// What assistive technology (a screen reader, through AT-SPI on Linux) is
// told about the window's widgets where Qt's own account would mislead it:
//   - a panel leaves out its helper widgets (the tenths edit lying under a
//     field), which no user reaches;
//   - a kind button is a radio button, although the editor model rather
//     than Qt keeps the two exclusive (Qt calls such a button a check box);
//   - a list is named after its label (on Linux Qt names a list by its
//     current item);
//   - the spinner's arrows are a spin button with the field's value, range
//     and step, which they step up and down;
//   - the main window is a window.
// Everything else keeps Qt's own account. The names and descriptions
// themselves are the window's texts (texts/accessible_texts.h).
#pragma once

#include <QComboBox>
#include <QRadioButton>
#include <QWidget>

namespace kelvo::ui {

// Puts the window's account of its widgets in place of Qt's, for the classes
// below, UpDownArrows and MainWindow. Once is enough; more calls do nothing.
void install_accessibility();

// A widget no user reaches (a tenths edit under its field): the panel it
// sits on leaves it out of what assistive technology sees.
void hide_from_assistive_technology(QWidget* widget);
bool hidden_from_assistive_technology(const QWidget* widget);

// A panel of controls: a plain widget that leaves out its hidden helpers.
class Panel : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
};

// One of the two servo-kind buttons.
class KindButton : public QRadioButton {
    Q_OBJECT

public:
    using QRadioButton::QRadioButton;
};

// A drop-down list named after its label (its accessibleName).
class NamedComboBox : public QComboBox {
    Q_OBJECT

public:
    using QComboBox::QComboBox;
};

}  // namespace kelvo::ui
