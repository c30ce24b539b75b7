#pragma once

#include "domain/weather/sigmet.h"

#include <QColor>
#include <QDateTime>
#include <QFrame>
#include <QString>

namespace qm {

// The compact card the weather screen lists for each advisory over the pilot's position: icon,
// type badge and hazard code; altitude and area chips; "Valid until HHmmZ" (red once not valid).
// A read-only view of the record and the time it was built at; it has no tap action.
class SigmetCard : public QFrame {
    Q_OBJECT
public:
    SigmetCard(Sigmet sigmet, QDateTime now, QWidget* parent = nullptr);

    // The card's own hazard rules (not SigmetColors'): "SEV" is tested before "ICE".
    static QColor cardColor(const QString& hazard);
    static QString cardIcon(const QString& hazard);
    // "Valid until 1855Z".
    static QString validUntilText(const Sigmet& sigmet);

    const Sigmet& sigmet() const { return m_sigmet; }

private:
    Sigmet m_sigmet;
};

} // namespace qm
