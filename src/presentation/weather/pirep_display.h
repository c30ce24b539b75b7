#pragma once

#include "domain/weather/pirep.h"

#include <QColor>
#include <QString>

namespace qm {

// The one condition that stands for a pilot report on the map and in its sheet: a colour and a
// Material icon name.
struct PirepDisplay {
    QColor color;
    QString icon;

    bool operator==(const PirepDisplay&) const = default;
};

// The first that applies: turbulence, icing, flight visibility under 3 SM, weather (thunderstorm,
// frozen, liquid, obscuration, other), ceiling or sky cover, else the plain aircraft (red when
// urgent).
PirepDisplay resolvePirepDisplay(const Pirep& pirep);

} // namespace qm
