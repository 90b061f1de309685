/*
 * Reduces the desktop font and the screen's free area to one font size, by which designed lengths
 * are then multiplied.
 */
#include "ui/window_scale.h"

#include <QFontDatabase>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace kelvo::ui {

int WindowScale::operator()(int designed) const {
    if (as_designed()) return designed;
    return int(std::lround(double(designed) * font_pixels / DesignedFontPixels));
}

// Scaling edges avoids gaps: at font 15, a box at x 10, 10 wide, runs from 13 to 25, so it is 12
// wide, though its width alone would scale to 13.
QRect WindowScale::rect(QRect designed) const {
    const int left = (*this)(designed.x());
    const int top = (*this)(designed.y());
    const int right = (*this)(designed.x() + designed.width());
    const int bottom = (*this)(designed.y() + designed.height());
    return {left, top, right - left, bottom - top};
}

WindowScale choose_window_scale(int desktop_font_pixels, QSize available, QSize designed_outer) {
    int pixels = std::max(desktop_font_pixels, WindowScale::DesignedFontPixels);
    if (!available.isEmpty() && !designed_outer.isEmpty()) {
        // The largest whole font size at which the window still fits, in
        // whole numbers so that a screen exactly as large as the window
        // holds it.
        const int fits =
            std::min(WindowScale::DesignedFontPixels * available.width() / designed_outer.width(),
                     WindowScale::DesignedFontPixels * available.height() / designed_outer.height());
        // For the 660 by 480 window, a 640 by 400 area gives min(11, 10), so 10.
        pixels = std::min(pixels, fits);
    }
    // Applied last, so the smallest font wins even where the window then does not fit.
    return {std::max(pixels, WindowScale::SmallestFontPixels)};
}

int desktop_font_pixels(const QScreen* screen) {
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // pixelSize() is -1 for a font set in points; 9 points at 96 dpi make 12 pixels.
    if (font.pixelSize() > 0) return font.pixelSize();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
    return int(std::lround(font.pointSizeF() * dpi / 72.0));
}

}  // namespace kelvo::ui
