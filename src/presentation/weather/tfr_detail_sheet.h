#pragma once

#include "domain/weather/tfr.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

namespace qm {

class AdaptiveSheet;

namespace briefing {

// One TFR as the route briefing shows it from its TFR row: status, type, NOTAM number and
// location; the type note in a tinted card; altitudes and radius (always nautical miles); the
// effective period, the description and the warning naming the official briefing website.
// A read-only view; the host closes it. (The map has its own variant: qm::TfrDetailSheet.)
class TfrDetailSheet : public QWidget {
    Q_OBJECT
public:
    // briefingHost is the official flight-service briefing website (Endpoints).
    TfrDetailSheet(Tfr tfr, QDateTime now, QString briefingHost, QWidget* parent = nullptr);

    // A bottom sheet (a dialog on the desktop) over the context's page.
    static AdaptiveSheet* open(QWidget* context, const Tfr& tfr, const QDateTime& now, const QString& briefingHost);

    // "3.0 NM".
    static QString radiusText(double radiusNm);
    static QString warningText(const QString& briefingHost);

private:
    Tfr m_tfr;
};

} // namespace briefing
} // namespace qm
