// Where the texts of a picture kelvo-screenshot saves are drawn: each
// visible control with a text, its name and the rectangle its text is drawn
// in, as JSON beside the picture, for the contrast check
// (tests/ui/contrast_check.py) to measure each text against its background.
#pragma once

#include <QString>

class QWidget;

namespace kelvo::ui {

// The texts drawn on top (the window, a dialog or a menu, as grabbed, at
// pixel_ratio device pixels a pixel), written as a JSON array to file: one
// object each with "name" (the control's objectName, else its class),
// "kind", "text", "enabled" and "rect" ([x, y, width, height] in the
// picture's pixels). Only the part of each control its text is drawn in
// counts: a check box's label, a field's text area, a menu item. False when
// the file cannot be written.
bool write_text_rects(QWidget* top, double pixel_ratio, const QString& file);

}  // namespace kelvo::ui
