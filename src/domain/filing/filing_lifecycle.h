#pragma once

#include "domain/flight_plan/filed_plan.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm {

// Where a filed plan stands with ATC, from its ETD: the flight service holds it until about
// 22.5 h before departure, then ATC has it; inside 46 min changes go by phone; 2 h after the ETD
// ATC has dropped it.
enum class FilingWindow { holdingPen, transmitted, lockedOut, purged };

// The rules that fold the flight service's answers into a filed plan. Pure functions.
namespace filing_lifecycle {

// The flight service's state text (any case) as a status; unknown texts give draft.
FilingStatus statusFromLmfs(const std::optional<QString>& state);
// The alert object of a plan answer: "webhookAlert" → "flightAlert", else "webhookAlert", else {}.
QJsonObject alertOf(const QJsonObject& envelope);
// The alert's "artccState" when REJECTED or ROGERED, else the answer's "state".
FilingStatus statusFromEnvelope(const QJsonObject& envelope);
// A status only moves forward: a terminal incoming status wins, a terminal current one stays,
// else the higher rank (equal ranks keep the current).
FilingStatus ratchetStatus(FilingStatus current, FilingStatus incoming);
FilingWindow windowFor(const QDateTime& etd, const QDateTime& now);
// The plan updated by one answer checked at checkTime.
FiledPlan applyEnvelope(const FiledPlan& plan, const QJsonObject& envelope, const QDateTime& checkTime);

} // namespace filing_lifecycle
} // namespace qm
