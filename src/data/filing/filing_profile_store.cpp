/*
 * Stores filing profiles as JSON text in the preferences: a key for each aircraft, one for the
 * list of pilots and one for the selected pilot's id. The public pilot methods are thin coroutines
 * around the private helpers. None of them waits on anything, so a read followed by a write cannot
 * be interleaved with another on the same thread. Stored text that cannot be read counts as
 * absent, while a failed write throws. Reading the pilots can itself write, when it takes over the
 * legacy name and phone.
 */
#include "data/filing/filing_profile_store.h"

#include "core/preferences/preferences_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace qm {

FilingProfileStore::FilingProfileStore(PreferencesStore& preferences) : m_preferences(&preferences) {}

QCoro::Task<std::optional<IcaoFilingProfile>> FilingProfileStore::loadAircraftProfile(QString tailNumber) const
{
    const std::optional<QString> text = m_preferences->getString(kAircraftKeyPrefix + tailNumber);
    if (!text) {
        co_return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        co_return std::nullopt;
    }
    // An exception from fromMap reads as no stored profile, so one bad entry does not reach the
    // caller as an error.
    try {
        co_return IcaoFilingProfile::fromMap(document.object());
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> FilingProfileStore::saveAircraftProfile(QString tailNumber, IcaoFilingProfile profile) const
{
    const QString text = QString::fromUtf8(QJsonDocument(profile.toMap()).toJson(QJsonDocument::Compact));
    if (!m_preferences->setString(kAircraftKeyPrefix + tailNumber, text)) {
        throw FilingProfileStoreException("the filing profile of " + tailNumber.toStdString() + " could not be written");
    }
    // This statement is what makes the function a coroutine; without it the body would end without
    // giving a Task.
    co_return;
}

QList<PilotProfile> FilingProfileStore::readPilots() const
{
    const std::optional<QString> text = m_preferences->getString(kPilotsKey);
    // The presence of the key decides, not its content. A stored empty list stays empty, so pilots
    // who were removed do not come back from the legacy keys.
    if (text) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isArray()) {
            return {};
        }
        QList<PilotProfile> pilots;
        for (const QJsonValue& value : document.array()) {
            if (value.isObject()) {
                if (std::optional<PilotProfile> pilot = PilotProfile::fromMap(value.toObject())) {
                    pilots.append(*pilot);
                }
            }
        }
        return pilots;
    }
    const QString name = m_preferences->getString(kLegacyNameKey).value_or(QString());
    const QString phone = m_preferences->getString(kLegacyPhoneKey).value_or(QString());
    // Either text alone is enough to migrate. When both are blank nothing is written, so the next
    // read looks at the legacy keys again.
    if (name.trimmed().isEmpty() && phone.trimmed().isEmpty()) {
        return {};
    }
    const QList<PilotProfile> migrated{PilotProfile{QStringLiteral("pilot-1"), name, phone, QString(), false}};
    // The list goes first. If it cannot be written, its key stays absent and the next read
    // migrates again; if only the selection fails, pickSelected still finds the single pilot.
    // Either failure throws out of what looks like a plain read.
    writePilots(migrated);
    writeSelection(QStringLiteral("pilot-1"));
    return migrated;
}

void FilingProfileStore::writePilots(const QList<PilotProfile>& pilots) const
{
    QJsonArray array;
    for (const PilotProfile& pilot : pilots) {
        array.append(pilot.toMap());
    }
    if (!m_preferences->setString(kPilotsKey, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)))) {
        throw FilingProfileStoreException("the pilot profiles could not be written");
    }
}

// The id is not checked against the list; pickSelected deals with one that names nobody.
void FilingProfileStore::writeSelection(const QString& id) const
{
    if (!m_preferences->setString(kSelectedPilotKey, id)) {
        throw FilingProfileStoreException("the selected pilot could not be written");
    }
}

// A stored id may name a pilot who is gone. With two pilots left that gives none, since choosing
// between them would be a guess; with one left it gives that one.
std::optional<PilotProfile> FilingProfileStore::pickSelected(const QList<PilotProfile>& pilots) const
{
    if (pilots.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<QString> selected = m_preferences->getString(kSelectedPilotKey);
    for (const PilotProfile& pilot : pilots) {
        if (selected && pilot.id == *selected) {
            return pilot;
        }
    }
    if (pilots.size() == 1) {
        return pilots.first();
    }
    return std::nullopt;
}

QCoro::Task<QList<PilotProfile>> FilingProfileStore::loadPilotProfiles() const { co_return readPilots(); }

// Replaces the whole list and leaves the stored selection alone, even when the selected pilot is
// no longer listed.
QCoro::Task<void> FilingProfileStore::savePilotProfiles(QList<PilotProfile> pilots) const
{
    writePilots(pilots);
    co_return;
}

QCoro::Task<void> FilingProfileStore::selectPilot(QString id) const
{
    writeSelection(id);
    co_return;
}

QCoro::Task<std::optional<PilotProfile>> FilingProfileStore::selectedPilot() const { co_return pickSelected(readPilots()); }

QCoro::Task<void> FilingProfileStore::upsertSelectedPilot(QString name, QString phone, qint64 nowMs) const
{
    QList<PilotProfile> pilots = readPilots();
    const std::optional<PilotProfile> selected = pickSelected(pilots);
    // No selection also covers several pilots with none chosen: a new one is added then, and no
    // existing pilot is changed.
    if (!selected) {
        // The caller's time makes the id, so 1700000000000 gives "pilot-1700000000000".
        const QString id = QStringLiteral("pilot-%1").arg(nowMs);
        pilots.append(PilotProfile{id, name.trimmed(), phone.trimmed(), QString(), false});
        writePilots(pilots);
        // Selected only after the list is stored, so a failed list write leaves no selection of a
        // pilot who was never saved.
        writeSelection(id);
        co_return;
    }
    // Only name and phone change; the pilot's other fields keep their stored values. The selection
    // is not written, so a sole pilot picked without a stored id stays selected by being alone.
    for (PilotProfile& pilot : pilots) {
        if (pilot.id == selected->id) {
            pilot.name = name.trimmed();
            pilot.phone = phone.trimmed();
        }
    }
    writePilots(pilots);
}

} // namespace qm
