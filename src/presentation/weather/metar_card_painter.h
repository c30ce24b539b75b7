#pragma once

#include "core/utils/clock.h"
#include "domain/weather/metar.h"
#include "presentation/weather/weather_display_units.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace qm {

// Draws a METAR card the way MetarCard lays it out (station, category badge, weather icon and
// age; temperature, wind, visibility and altimeter; the ceiling with its layers; the present
// weather chips), without a widget per card: the Conditions list paints hundreds of them from
// one delegate. Heights depend only on the width (the chips wrap), so a list can size rows
// without laying anything out.
class MetarCardPainter {
public:
    // Around the card's content, and between its rows.
    static constexpr int kPadX = 14;
    static constexpr int kPadY = 12;
    static constexpr int kRowGap = 10;

    MetarCardPainter();

    // The card's height at a width (the card's own outer width).
    int height(const Metar& metar, int width) const;
    // Paints the card into `rect`; `focused` outlines it for the keyboard's place in a list.
    void paint(QPainter& painter, const QRectF& rect, const Metar& metar, const WeatherDisplayUnits& units, const Clock& clock,
               bool focused) const;

private:
    int headerHeight() const;
    int itemsHeight() const;
    int ceilingHeight() const;
    int chipsHeight(const QStringList& chips, int width) const;

    QFont m_station;
    QFont m_badge;
    QFont m_caption;
    QFont m_value;
    QFont m_age;
    QFont m_ceiling;
    QFont m_layers;
    QFont m_chip;
};

} // namespace qm
