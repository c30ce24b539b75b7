#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace qm {

// The pieces of a traffic marker (an arrowhead at a heading, an altitude tag, a call sign plate),
// each painted once into a small picture and then copied into the marker: a traffic update ten
// times a second moves and re-places the plates of five hundred targets, and painting their text
// and outlines anew each time cost the frame that drew them. A copy lands on the same pixels as a
// direct paint at the same place (the picture is made at the piece's offset within a pixel), so a
// marker looks the same either way. Held per thread (markers may be drawn on a worker), the least
// recently used dropped first beyond kCapacity pieces of each kind.
class TrafficPictures {
public:
    static constexpr int kCapacity = 600;
    // Headings are baked into arrowheads to the degree: finer than a traffic report's
    // 360/256 degrees, and half a degree turns a 40-pixel arrowhead's tip by 0.14 pixel.
    static double headingBucket(double track);

    enum class Font { tag, label };
    static const QFont& font(Font font);
    // The plate around a text: its width and height.
    static QSizeF plateSize(const QString& text, Font font);

    // A text on a dark rounded plate filling `box`.
    static void drawPlate(QPainter& painter, const QString& text, Font font, const QColor& textColor, const QColor& border,
        const QRectF& box);
    // The arrowhead of kSymbolSize centred at `centre`, pointing along `heading` (degrees), filled
    // unless hollow.
    static void drawArrowhead(QPainter& painter, QPointF centre, double heading, const QColor& fill, bool hollow);

    // This thread's pieces held and pictures painted, for tests.
    static int platesHeld();
    static int arrowsHeld();
    static int picturesPainted();
};

} // namespace qm
