#pragma once

#include "presentation/logbook/logbook_aircraft_source.h"

#include <QPointer>

namespace qm {

class AircraftBloc;

// The pilot's aircraft as the session's aircraft holder has them, in the holder's order; follows
// every new state of the holder and sends it nothing.
class AircraftBlocLogbookAircraftSource : public LogbookAircraftSource {
    Q_OBJECT
public:
    explicit AircraftBlocLogbookAircraftSource(AircraftBloc& bloc, QObject* parent = nullptr);

    std::vector<LogbookAircraftChoice> aircraft() const override { return m_aircraft; }

private:
    void follow();

    QPointer<AircraftBloc> m_bloc;
    std::vector<LogbookAircraftChoice> m_aircraft;
};

} // namespace qm
