#pragma once

#include "core/utils/lat_lng.h"

#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

namespace qm {

// What the model forecast says at a tapped point: the point, the rows (wind, ceiling,
// visibility) and the note that this is no observation.
class WeatherPointQuerySheet : public QWidget {
    Q_OBJECT
public:
    using Row = std::pair<QString, QString>;

    WeatherPointQuerySheet(LatLng point, std::vector<Row> rows, QWidget* parent = nullptr);

    // "005° @ 12 kt": direction rounded and zero-padded to three digits, speed rounded.
    static QString windText(double directionDegrees, double speedKnots);
};

} // namespace qm
