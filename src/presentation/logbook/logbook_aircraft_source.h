#pragma once

#include <QObject>
#include <QString>

#include <vector>

namespace qm {

// One of the pilot's aircraft profiles as the entry editor offers it.
struct LogbookAircraftChoice {
    QString id;
    QString tailNumber;
    QString type;

    bool operator==(const LogbookAircraftChoice&) const = default;
};

// Where the entry editor takes the pilot's aircraft from: the aircraft holder once it is in the
// session, the cached profiles until then. Emits changed when the list changes.
class LogbookAircraftSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::vector<LogbookAircraftChoice> aircraft() const = 0;

Q_SIGNALS:
    void changed();
};

// A fixed list (tests, the gallery) that can be replaced.
class StaticLogbookAircraftSource : public LogbookAircraftSource {
    Q_OBJECT
public:
    explicit StaticLogbookAircraftSource(std::vector<LogbookAircraftChoice> aircraft = {}, QObject* parent = nullptr)
        : LogbookAircraftSource(parent), m_aircraft(std::move(aircraft))
    {
    }

    std::vector<LogbookAircraftChoice> aircraft() const override { return m_aircraft; }
    void setAircraft(std::vector<LogbookAircraftChoice> aircraft)
    {
        m_aircraft = std::move(aircraft);
        Q_EMIT changed();
    }

private:
    std::vector<LogbookAircraftChoice> m_aircraft;
};

} // namespace qm
