/*
 * Paints two small pictures with vector paths, each on a fresh transparent pixmap. Shapes go on
 * from back to front, so the mark must be drawn after the body it sits on. A QPixmap needs the
 * application object to exist first.
 */
#include "ui/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace kelvo::ui {

namespace {

// The coordinates below are written for this size; changing it alone would crop or pad the
// drawings, not scale them.
constexpr int IconSize = 32;

QPixmap blank() {
    QPixmap pixmap(IconSize, IconSize);
    // A new pixmap's content is undefined until filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

}  // namespace

QPixmap warning_icon() {
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    QPainterPath triangle;
    triangle.moveTo(16, 2.5);
    triangle.lineTo(30, 28.5);
    triangle.lineTo(2, 28.5);
    triangle.closeSubpath();
    QPen edge(QColor(0x80, 0x60, 0x00), 1.5);
    // The stroke reaches 0.75 beyond the path, so the base at 28.5 ends at 29.25, inside the
    // pixmap.
    edge.setJoinStyle(Qt::RoundJoin);
    p.setPen(edge);
    QLinearGradient fill(0, 2, 0, 29);
    fill.setColorAt(0, QColor(0xFF, 0xE8, 0x40));
    fill.setColorAt(1, QColor(0xF5, 0xC0, 0x00));
    p.setBrush(fill);
    p.drawPath(triangle);

    // The exclamation mark: a tapering bar and a dot.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    QPainterPath bar;
    bar.moveTo(14.2, 10);
    bar.lineTo(17.8, 10);
    bar.lineTo(16.9, 20.5);
    bar.lineTo(15.1, 20.5);
    bar.closeSubpath();
    p.drawPath(bar);
    p.drawEllipse(QPointF(16, 24.3), 1.9, 1.9);
    return pixmap;
}

QPixmap information_icon() {
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    // A rounded bubble with a tail at its lower left.
    QPainterPath bubble;
    bubble.addEllipse(QRectF(2, 2, 28, 23));
    QPainterPath tail;
    tail.moveTo(8, 20);
    tail.lineTo(5, 30);
    tail.lineTo(15, 23);
    tail.closeSubpath();
    // Merged into one outline, so the pen draws no seam where the tail overlaps the ellipse.
    bubble = bubble.united(tail);
    p.setPen(QPen(QColor(0x30, 0x50, 0x90), 1.3));
    QLinearGradient fill(0, 2, 0, 30);
    fill.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    fill.setColorAt(1, QColor(0xD8, 0xE4, 0xF8));
    p.setBrush(fill);
    p.drawPath(bubble);

    // The "i": a dot over a stem with a foot.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x50, 0xC0));
    p.drawEllipse(QPointF(16, 7.8), 2.0, 2.0);
    QPainterPath stem;
    stem.addRoundedRect(QRectF(14.3, 11, 3.4, 10), 0.8, 0.8);
    stem.addRect(QRectF(12.5, 19.5, 7, 1.8));
    // Ends at 15.3, inside the stem's 14.3 to 17.7, so it juts out only to the left.
    stem.addRect(QRectF(12.8, 11, 2.5, 1.6));
    p.drawPath(stem.simplified());
    return pixmap;
}

}  // namespace kelvo::ui
