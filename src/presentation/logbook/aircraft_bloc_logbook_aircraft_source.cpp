#include "presentation/logbook/aircraft_bloc_logbook_aircraft_source.h"

#include "presentation/aircraft/aircraft_bloc.h"

namespace qm {

AircraftBlocLogbookAircraftSource::AircraftBlocLogbookAircraftSource(AircraftBloc& bloc, QObject* parent)
    : LogbookAircraftSource(parent), m_bloc(&bloc)
{
    connect(&bloc, &BlocBase::stateChanged, this, &AircraftBlocLogbookAircraftSource::follow);
    follow();
}

void AircraftBlocLogbookAircraftSource::follow()
{
    if (!m_bloc) {
        return;
    }
    std::vector<LogbookAircraftChoice> next;
    for (const Aircraft& a : m_bloc->state().aircraft) {
        next.push_back({a.id, a.tailNumber, a.type});
    }
    // A saving or loading state with the same list changes nothing in the picker.
    if (next == m_aircraft) {
        return;
    }
    m_aircraft = std::move(next);
    Q_EMIT changed();
}

} // namespace qm
