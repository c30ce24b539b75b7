#include "data/filing/filing_profile_store.h"

#include "core/preferences/preferences_store.h"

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
    co_return;
}

} // namespace qm
