#pragma once

#include "domain/filing/icao_filing_profile.h"
#include "domain/filing/pilot_profile.h"

#include <QList>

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
    static inline const QString kPilotsKey = QStringLiteral("pilot_profiles");
    static inline const QString kSelectedPilotKey = QStringLiteral("pilot_profile_selected");
    // The single pilot of earlier versions: read once to migrate, never written or removed.
    static inline const QString kLegacyNameKey = QStringLiteral("pilot_profile_name");
    static inline const QString kLegacyPhoneKey = QStringLiteral("pilot_profile_phone");

    explicit FilingProfileStore(PreferencesStore& preferences);

    // None when nothing is stored or the stored text cannot be read as a profile.
    QCoro::Task<std::optional<IcaoFilingProfile>> loadAircraftProfile(QString tailNumber) const;
    // Replaces what was stored; throws FilingProfileStoreException when the store cannot write.
    QCoro::Task<void> saveAircraftProfile(QString tailNumber, IcaoFilingProfile profile) const;

    // The pilots in stored order; an unreadable list reads as empty. Without the key, a legacy
    // name or phone becomes "pilot-1", saved and selected.
    QCoro::Task<QList<PilotProfile>> loadPilotProfiles() const;
    QCoro::Task<void> savePilotProfiles(QList<PilotProfile> pilots) const;
    QCoro::Task<void> selectPilot(QString id) const;
    // The stored selection when it names a listed pilot, else the only pilot, else none.
    QCoro::Task<std::optional<PilotProfile>> selectedPilot() const;
    // Writes the trimmed name and phone into the selected pilot, or creates and selects
    // "pilot-<nowMs>" when none is selected.
    QCoro::Task<void> upsertSelectedPilot(QString name, QString phone, qint64 nowMs) const;

private:
    QList<PilotProfile> readPilots() const;
    void writePilots(const QList<PilotProfile>& pilots) const;
    void writeSelection(const QString& id) const;
    std::optional<PilotProfile> pickSelected(const QList<PilotProfile>& pilots) const;

    PreferencesStore* m_preferences;
};

} // namespace qm
