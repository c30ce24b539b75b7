#pragma once

#include "domain/filing/icao_filing_profile.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>
#include <stdexcept>

namespace qm {

class PreferencesStore;

// The preferences store could not write a filing profile.
class FilingProfileStoreException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Pilot and aircraft filing profiles in the device's preferences store; nothing here is
// synchronised. Holds no state of its own: every call reads or writes the store. The aircraft
// key is "icao_profile_" followed by the tail number exactly as the caller passes it.
class FilingProfileStore {
public:
    static inline const QString kAircraftKeyPrefix = QStringLiteral("icao_profile_");

    explicit FilingProfileStore(PreferencesStore& preferences);

    // None when nothing is stored or the stored text cannot be read as a profile.
    QCoro::Task<std::optional<IcaoFilingProfile>> loadAircraftProfile(QString tailNumber) const;
    // Replaces what was stored; throws FilingProfileStoreException when the store cannot write.
    QCoro::Task<void> saveAircraftProfile(QString tailNumber, IcaoFilingProfile profile) const;

private:
    PreferencesStore* m_preferences;
};

} // namespace qm
