#pragma once

#include "domain/procedures/procedure_waypoint.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

namespace qm::test {

// The procedure tables of a downloaded aviation database, as the data host ships them.
QString procedureSchemaSql();

// procedureSchemaSql() with a small KSFO data set: the approaches I28L (transition CEDES,
// finals, missed approach with "Z" and "M" segments), L28R (its missed-approach point lies in
// the transition), N19 (procedure turn at its first fix) and P19 (one point); the SID TRUKN2
// and the STAR SERFR3 (runway transition RW28L, common route, enroute transition LOSHN); the STAR
// GHOST1 with fixes that cannot all be placed; runways, navaids and fixes to place them.
QString procedureFixtureSql();

// The points' fix identifiers in order, "-" for a point without one.
QStringList fixIdsOf(const std::vector<ProcedureWaypoint>& points);
// Latin-1 literals as a list, for comparing with fixIdsOf.
QStringList texts(std::initializer_list<const char*> items);

} // namespace qm::test
