// The result dialog's two 32 x 32 images, drawn in code on a transparent
// ground.
#pragma once

#include <QPixmap>

namespace kelvo::ui {

// Image 0: a yellow warning triangle with an exclamation mark.
QPixmap warning_icon();
// Image 1: a speech bubble with a lower-case "i" (information).
QPixmap information_icon();

}  // namespace kelvo::ui
