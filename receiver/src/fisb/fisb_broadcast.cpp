#include "fisb/fisb_broadcast.h"

#include "fisb/dlac_encoder.h"
#include "fisb/fisb_texts.h"
#include "fisb/nexrad_encoder.h"
#include "scenario/notices.h"

#include <QJsonArray>
#include <QJsonObject>

namespace qm::receiver {
namespace {

// Queued uplinks beyond this many are old news by the time they would go out: the oldest go.
constexpr std::size_t kMaxQueued = 4096;

} // namespace

qint64 FisbBroadcast::cadenceSeconds(Product product)
{
    switch (product) {
    case Product::metar:
        return 300;
    case Product::taf:
    case Product::winds:
    case Product::tfr:
        return 600;
    case Product::regionalRadar:
        return 150;
    case Product::conusRadar:
        return 900;
    }
    return 600;
}

FisbBroadcast::FisbBroadcast(const services::WeatherScenario& scenario, UplinkWriter::Station station)
    : m_scenario(scenario), m_station(station)
{
}

void FisbBroadcast::advance(const QDateTime& now)
{
    for (std::size_t i = 0; i < kProducts.size(); ++i) {
        if (m_next[i].isValid() && m_next[i] > now)
            continue;
        for (QByteArray& uplink : uplinks(kProducts[i], now))
            m_queue.push_back(std::move(uplink));
        m_next[i] = now.addSecs(cadenceSeconds(kProducts[i]));
    }
    while (m_queue.size() > kMaxQueued)
        m_queue.pop_front();
}

std::vector<QByteArray> FisbBroadcast::takeSecond()
{
    std::vector<QByteArray> out;
    while (!m_queue.empty() && out.size() < std::size_t(kUplinksPerSecond)) {
        out.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
    }
    return out;
}

std::vector<QString> FisbBroadcast::metarTexts(const QDateTime& now) const
{
    std::vector<QString> out;
    for (const services::ScenarioStation& station : m_scenario.stations())
        out.push_back(m_scenario.metar(station, now).rawText);
    return out;
}

std::vector<QByteArray> FisbBroadcast::textApdus(int productId, const QStringList& records, const QDateTime& now) const
{
    // One report an APDU, as the broadcast sends them; a long one in segments.
    std::vector<QByteArray> apdus;
    const ApduTime time = ApduTime::of(now.toUTC().time());
    for (const QString& record : records) {
        m_fileId = (m_fileId + 1) % 1024;
        for (QByteArray& a : UplinkWriter::productApdus(productId, time, DlacEncoder::encodeRecords({record}), m_fileId))
            apdus.push_back(std::move(a));
    }
    return apdus;
}

std::vector<QByteArray> FisbBroadcast::uplinks(Product product, const QDateTime& now) const
{
    const services::WeatherModel& model = m_scenario.model();
    std::vector<QByteArray> apdus;
    switch (product) {
    case Product::metar: {
        QStringList records;
        for (const QString& text : metarTexts(now))
            records << text;
        apdus = textApdus(kGenericTextProduct, records, now);
        break;
    }
    case Product::taf: {
        QStringList records;
        for (const services::ScenarioStation& station : m_scenario.stations())
            if (const services::TafReport* taf = m_scenario.taf(station))
                records << taf->rawText;
        apdus = textApdus(kGenericTextProduct, records, now);
        break;
    }
    case Product::winds: {
        QStringList records;
        for (const services::ScenarioStation& station : m_scenario.stations())
            if (station.forecasts)
                records << FisbTexts::windsAloft(model, station, now);
        apdus = textApdus(kGenericTextProduct, records, now);
        break;
    }
    case Product::tfr: {
        QStringList records;
        for (const QJsonValue& v : services::Notices::notams(model)) {
            const QJsonObject n = v.toObject();
            if (n.value(QStringLiteral("classification")).toString() == QLatin1String("FDC"))
                records << FisbTexts::tfr(n.value(QStringLiteral("notamNumber")).toString(),
                                          QDateTime::fromString(n.value(QStringLiteral("issued")).toString(), Qt::ISODate),
                                          n.value(QStringLiteral("fullText")).toString());
        }
        apdus = textApdus(kNotamProduct, records, now);
        break;
    }
    case Product::regionalRadar:
    case Product::conusRadar: {
        const bool conus = product == Product::conusRadar;
        const int hour = model.hourAt(now);
        const services::ScenarioRegion& r = model.region();
        const ApduTime time = ApduTime::of(now.toUTC().time());
        apdus = NexradEncoder::encode(conus ? NexradEncoder::kConusProduct : NexradEncoder::kRegionalProduct, conus ? 1 : 0,
                                      {r.south, r.north, r.west, r.east}, time, [&model, hour](double lat, double lon) {
                                          return NexradEncoder::levelFromDbz(model.reflectivityDbz(hour, lat, lon));
                                      });
        break;
    }
    }
    return UplinkWriter::uplinks(apdus, m_station);
}

} // namespace qm::receiver
