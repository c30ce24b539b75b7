/*
 * Keeps the layout as one JSON array under one preference key, decoded on every load and written
 * whole on every save. A missing or unreadable value falls back to the defaults.
 */
#include "data/preferences/info_box_settings_service.h"

#include <QJsonDocument>

namespace qm {

RevisionCounter& InfoBoxSettingsService::revision()
{
    static RevisionCounter counter;
    return counter;
}

InfoBoxConfig InfoBoxSettingsService::load() const
{
    const std::optional<QString> stored = m_prefs.getString(prefsKey);
    if (!stored) {
        return InfoBoxConfig::defaults();
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
    // Text such as {"a":1} parses without error but is not an array, so it too gives the defaults.
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        return InfoBoxConfig::defaults();
    }
    return InfoBoxConfig::fromJson(doc.array());
}

Result<void> InfoBoxSettingsService::save(const InfoBoxConfig& config)
{
    const QString text = QString::fromUtf8(QJsonDocument(config.toJson()).toJson(QJsonDocument::Compact));
    if (!m_prefs.setString(prefsKey, text)) {
        return CacheFailure(QStringLiteral("Failed to save info box configuration"));
    }
    // A refused write returns before this, so the counter moves only when the store took the
    // change.
    revision().increment();
    return Result<void>::success();
}

Result<void> InfoBoxSettingsService::reset()
{
    if (!m_prefs.remove(prefsKey)) {
        return CacheFailure(QStringLiteral("Failed to reset info box configuration"));
    }
    revision().increment();
    return Result<void>::success();
}

} // namespace qm
