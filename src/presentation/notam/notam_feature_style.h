#pragma once

#include "domain/weather/notam_feature.h"

#include <QColor>
#include <QString>

namespace qm {

// How a NOTAM feature looks wherever one is drawn (search results and picker, the airport
// screen's groups): its colour and its Material icon.
class NotamFeatureStyle {
public:
    static QColor color(NotamFeature feature);
    static QString icon(NotamFeature feature);
};

} // namespace qm
