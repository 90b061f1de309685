// How large the main window is drawn. The window is designed in pixels: 660
// wide, 480 tall with its frame, a font 12 pixels high. It is drawn at
// font_pixels / 12 of that design, every place, size and the font alike, so
// its layout stays the designed one at every size:
//   - as designed on a screen that holds it, with a desktop font of 12
//     pixels or less;
//   - larger with a larger desktop font, as far as the screen holds the
//     window;
//   - smaller on a screen too small for the designed window (a desktop
//     scale of 2 on a 1280 x 800 screen leaves 640 x 400), so that every
//     control stays on it.
// The pixels are the toolkit's, already multiplied by the desktop's scale.
#pragma once

#include <QRect>
#include <QSize>

class QScreen;

namespace kelvo::ui {

struct WindowScale {
    static constexpr int DesignedFontPixels = 12;
    // The smallest font the window shrinks to, however small the screen.
    static constexpr int SmallestFontPixels = 8;

    int font_pixels = DesignedFontPixels;

    // A designed length or coordinate in the window's pixels, to the
    // nearest pixel.
    int operator()(int designed) const;
    // The four edges scaled, so that boxes that touch as designed still do.
    QRect rect(QRect designed) const;
    QRect rect(int x, int y, int width, int height) const { return rect(QRect(x, y, width, height)); }
    QSize size(QSize designed) const { return {(*this)(designed.width()), (*this)(designed.height())}; }
    bool as_designed() const { return font_pixels == DesignedFontPixels; }
};

// The scale for a window designed designed_outer large (frame included) on
// a screen whose free area is available, with a desktop font
// desktop_font_pixels high: the desktop font, at least the designed one,
// but no larger than the screen holds; smaller than designed only when the
// screen does not hold the designed window. An empty area holds anything.
WindowScale choose_window_scale(int desktop_font_pixels, QSize available, QSize designed_outer);

// The desktop's own font size in pixels on screen (its general font, as the
// platform reports it, not the application's).
int desktop_font_pixels(const QScreen* screen);

}  // namespace kelvo::ui
