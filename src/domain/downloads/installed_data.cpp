#include "domain/downloads/installed_data.h"

#include "core/utils/iso_date_time.h"
#include "domain/common/json_text_writer.h"
#include "domain/common/lenient_json.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace qm {

namespace {

// The record's keys with their members, in the stored order; texts, date-times and versions.
struct InstalledDataKeys {
    template <typename Fn>
    static void forEach(InstalledData& d, Fn&& fn)
    {
        fn(QStringLiteral("aviation_data_version"), d.aviationDataVersion);
        fn(QStringLiteral("aviation_data_installed"), d.aviationDataInstalled);
        fn(QStringLiteral("vfr_charts_version"), d.vfrChartsVersion);
        fn(QStringLiteral("vfr_charts_installed"), d.vfrChartsInstalled);
        fn(QStringLiteral("ifr_low_charts_version"), d.ifrLowChartsVersion);
        fn(QStringLiteral("ifr_low_charts_installed"), d.ifrLowChartsInstalled);
        fn(QStringLiteral("ifr_high_charts_version"), d.ifrHighChartsVersion);
        fn(QStringLiteral("ifr_high_charts_installed"), d.ifrHighChartsInstalled);
        fn(QStringLiteral("active_aviation_data"), d.activeAviationData);
        fn(QStringLiteral("pending_aviation_data"), d.pendingAviationData);
        fn(QStringLiteral("active_vfr_charts"), d.activeVfrCharts);
        fn(QStringLiteral("pending_vfr_charts"), d.pendingVfrCharts);
        fn(QStringLiteral("active_ifr_low_charts"), d.activeIfrLowCharts);
        fn(QStringLiteral("pending_ifr_low_charts"), d.pendingIfrLowCharts);
        fn(QStringLiteral("active_ifr_high_charts"), d.activeIfrHighCharts);
        fn(QStringLiteral("pending_ifr_high_charts"), d.pendingIfrHighCharts);
        fn(QStringLiteral("active_terrain_data"), d.activeTerrainData);
        fn(QStringLiteral("pending_terrain_data"), d.pendingTerrainData);
        fn(QStringLiteral("active_fbo_data"), d.activeFboData);
        fn(QStringLiteral("pending_fbo_data"), d.pendingFboData);
        fn(QStringLiteral("active_registry_data"), d.activeRegistryData);
        fn(QStringLiteral("pending_registry_data"), d.pendingRegistryData);
    }
};

void writeInstalledField(JsonTextWriter& w, const std::optional<QString>& v) { v ? (void)w.value(*v) : (void)w.null(); }
void writeInstalledField(JsonTextWriter& w, const std::optional<QDateTime>& v)
{
    v ? (void)w.value(IsoDateTime::format(*v)) : (void)w.null();
}
void writeInstalledField(JsonTextWriter& w, const std::optional<InstalledDataVersion>& v)
{
    v ? v->writeJson(w) : (void)w.null();
}

void readInstalledField(const QString& key, const QJsonValue& value, std::optional<QString>& out)
{
    if (!value.isString()) {
        throw JsonFormatError(QStringLiteral("\"%1\": expected a text").arg(key));
    }
    out = value.toString();
}
void readInstalledField(const QString& key, const QJsonValue& value, std::optional<QDateTime>& out)
{
    const std::optional<QDateTime> time = value.isString() ? IsoDateTime::parse(value.toString()) : std::nullopt;
    if (!time) {
        throw JsonFormatError(QStringLiteral("\"%1\": expected a date-time text").arg(key));
    }
    out = time;
}
void readInstalledField(const QString& key, const QJsonValue& value, std::optional<InstalledDataVersion>& out)
{
    if (!value.isObject()) {
        throw JsonFormatError(QStringLiteral("\"%1\": expected an object").arg(key));
    }
    try {
        out = InstalledDataVersion::fromJson(value.toObject());
    } catch (const JsonFormatError& e) {
        throw JsonFormatError(QStringLiteral("\"%1\".%2").arg(key, QString::fromUtf8(e.what())));
    }
}

} // namespace

InstalledData InstalledData::copyWith(const Changes& c) const
{
    InstalledData d = *this;
    auto take = [](auto& field, const auto& change) {
        if (change) {
            field = change;
        }
    };
    take(d.aviationDataVersion, c.aviationDataVersion);
    take(d.aviationDataInstalled, c.aviationDataInstalled);
    take(d.vfrChartsVersion, c.vfrChartsVersion);
    take(d.vfrChartsInstalled, c.vfrChartsInstalled);
    take(d.ifrLowChartsVersion, c.ifrLowChartsVersion);
    take(d.ifrLowChartsInstalled, c.ifrLowChartsInstalled);
    take(d.ifrHighChartsVersion, c.ifrHighChartsVersion);
    take(d.ifrHighChartsInstalled, c.ifrHighChartsInstalled);
    take(d.activeAviationData, c.activeAviationData);
    take(d.pendingAviationData, c.pendingAviationData);
    take(d.activeTerrainData, c.activeTerrainData);
    take(d.activeFboData, c.activeFboData);
    take(d.activeRegistryData, c.activeRegistryData);
    if (c.clearPendingAviationData) {
        d.pendingAviationData.reset();
    }
    return d;
}

bool InstalledData::hasPendingDataReadyForActivation(const QDateTime& now) const
{
    for (const auto* pending : {&pendingAviationData, &pendingVfrCharts, &pendingIfrLowCharts, &pendingIfrHighCharts,
                                &pendingTerrainData, &pendingFboData, &pendingRegistryData}) {
        if (pending->has_value() && (*pending)->isEffective(now)) {
            return true;
        }
    }
    return false;
}

QString InstalledData::toJsonText() const
{
    JsonTextWriter writer;
    writer.beginObject();
    InstalledData copy = *this;
    InstalledDataKeys::forEach(copy, [&](const QString& key, const auto& field) {
        writer.key(key);
        writeInstalledField(writer, field);
    });
    writer.endObject();
    return writer.text();
}

InstalledData InstalledData::fromJsonText(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw JsonFormatError(QStringLiteral("installed data is not JSON: ") + error.errorString());
    }
    if (!doc.isObject()) {
        throw JsonFormatError(QStringLiteral("installed data is not a JSON object"));
    }
    const QJsonObject json = doc.object();
    InstalledData record;
    InstalledDataKeys::forEach(record, [&](const QString& key, auto& field) {
        const QJsonValue value = json.value(key);
        if (!value.isUndefined() && !value.isNull()) {
            readInstalledField(key, value, field);
        }
    });
    return record;
}

} // namespace qm
