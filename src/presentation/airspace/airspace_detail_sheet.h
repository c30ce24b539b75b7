#pragma once

#include "domain/aviation/airspace.h"

#include <QColor>
#include <QWidget>

#include <utility>
#include <vector>

namespace qm {

class AdaptiveSheet;

// A tapped airspace explained: the class in plain words with its colour, the floor and ceiling,
// the controlling agency, type, times of use and id, and a checklist of what entry requires. A
// read-only view of one record.
class AirspaceDetailSheet : public QWidget {
    Q_OBJECT
public:
    struct Requirement {
        QString text;
        bool required = false;
    };

    explicit AirspaceDetailSheet(Airspace airspace, QWidget* parent = nullptr);

    // A dialog of at most 500 x 600 on the desktop, a bottom sheet of at most 65 % elsewhere.
    static AdaptiveSheet* open(QWidget* context, const Airspace& airspace);

    static QColor classColor(AirspaceClass airspaceClass);
    static QString classIcon(AirspaceClass airspaceClass);
    static QString classDescription(AirspaceClass airspaceClass);
    static std::vector<Requirement> requirements(AirspaceClass airspaceClass);
};

} // namespace qm
