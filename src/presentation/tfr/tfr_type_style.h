#pragma once

#include "domain/weather/tfr_type.h"

#include <QColor>
#include <QString>

namespace qm {

// How a TFR type looks wherever one is drawn (map shapes, detail sheets, briefing rows): its one
// colour, its Material icon and the note that says what it means for the pilot.
class TfrTypeStyle {
public:
    static QColor color(TfrType type);
    static QString icon(TfrType type);
    static QString note(TfrType type);
};

} // namespace qm
