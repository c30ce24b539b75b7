#pragma once

#include "domain/aviation/obstacle.h"

#include <QWidget>

#include <optional>

namespace qm {

class AdaptiveSheet;

// The obstacle a map marker stands for: its kind, top (MSL) and height (AGL), lighting, and, when
// the aircraft's GPS altitude is reliable enough to compare, how far the top lies below or above
// the aircraft in the clearance colour. A read-only view of one record.
class ObstacleDetailSheet : public QWidget {
    Q_OBJECT
public:
    ObstacleDetailSheet(Obstacle obstacle, std::optional<double> aircraftAltitudeFt, bool altitudeTrusted, QWidget* parent = nullptr);

    // A dialog of at most 420 x 400 on the desktop, a bottom sheet elsewhere.
    static AdaptiveSheet* open(QWidget* context, const Obstacle& obstacle, std::optional<double> aircraftAltitudeFt,
                               bool altitudeTrusted);

    ObstacleThreat threat() const { return m_threat; }

    // "Obstacle" for no type, the known label, else the type in title case.
    static QString typeLabel(const QString& type);
    static QString lightingLabel(const QString& code);
    // Lower-cased, split at runs of white space, each word capitalised, joined by one blank.
    static QString titleCase(const QString& text);
    // Digits grouped in threes and the foot mark: 12,345'.
    static QString feet(long long value);
    // "Top is 50' below you", "Top is 150' ABOVE you"; the clearance rounded to the foot.
    static QString threatLine(double clearanceFt);

private:
    ObstacleThreat m_threat;
};

} // namespace qm
