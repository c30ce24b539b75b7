#pragma once

#include "domain/procedures/approach_briefing.h"
#include "domain/procedures/procedure.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <stdexcept>

namespace qm {

class AirportLocalDataSource;
class ProcedureLocalDataSource;

// Raised when an approach has no legs in the aviation database; its text is shown to the pilot.
class ApproachBriefingException : public std::runtime_error {
public:
    explicit ApproachBriefingException(const QString& message) : std::runtime_error(message.toStdString()) {}
    // "Exception: " followed by the message, as the briefing sheet shows it.
    QString displayText() const { return QStringLiteral("Exception: ") + QString::fromStdString(what()); }
};

// Assembles an approach briefing from the aviation database: the airport's elevation and tower,
// the landing runway end, the ranked frequencies and the legs split at the missed approach point.
// Holds only its two query objects, which must outlive it.
class ApproachBriefingService {
public:
    ApproachBriefingService(ProcedureLocalDataSource& procedures, AirportLocalDataSource& airports)
        : m_procedures(&procedures), m_airports(&airports)
    {
    }

    // Throws ApproachBriefingException when the procedure has no legs; errors of the legs query
    // reach the caller unchanged. Airport, runway and frequency lookups never fail the briefing.
    QCoro::Task<ApproachBriefing> buildBriefing(Procedure procedure);

    // The rank of a frequency type in a briefing (atis first); nullopt for the types a briefing
    // leaves out (multicom, fss, pretaxi, emergency, other).
    static std::optional<int> briefingRank(FrequencyType type);
    // The local form of an airport id: "KABC" gives "ABC"; anything else stays.
    static QString localAirportId(const QString& airportId);

private:
    ProcedureLocalDataSource* m_procedures;
    AirportLocalDataSource* m_airports;
};

} // namespace qm
