#pragma once

#include "domain/weather/sigmet.h"

#include <QDateTime>
#include <QWidget>

namespace qm {

class AdaptiveSheet;

// The full description of one SIGMET or AIRMET: header tinted in the hazard colour with its name,
// severity and area; altitude and movement rows; the validity period with its status; the raw
// bulletin; and a note on what the advisory type means. A read-only view of the record and the
// time it was built at.
class SigmetDetailSheet : public QWidget {
    Q_OBJECT
public:
    SigmetDetailSheet(Sigmet sigmet, QDateTime now, QWidget* parent = nullptr);

    // Opens the sheet over the context's page: a dialog on the desktop, a bottom sheet elsewhere,
    // at most 75 % of the height.
    static AdaptiveSheet* open(QWidget* context, const Sigmet& sigmet, const QDateTime& now);

private:
    Sigmet m_sigmet;
};

} // namespace qm
