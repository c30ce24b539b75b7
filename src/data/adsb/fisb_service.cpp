#include "data/adsb/fisb_service.h"

#include "data/adsb/report_tokens.h"
#include "data/adsb/fisb_information_frames.h"
#include "data/adsb/fisb_nexrad_decoder.h"
#include "data/adsb/fisb_text_apdu.h"

#include <QRegularExpression>

#include <exception>

namespace qm {

namespace {

// A record without its METAR or TAF word: a station, then a day-time group.
bool isBareReport(const QString& record)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z][A-Z0-9]{3}\\s+\\d{6}Z"));
    return pattern.match(record).hasMatch();
}

} // namespace

FisBService::FisBService(const Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

void FisBService::dispose()
{
    m_disposed = true;
    disconnect(this, nullptr, nullptr, nullptr);
}

void FisBService::processUplinkMessage(QByteArrayView payload)
{
    // Called from socket handlers: nothing may escape into the event loop.
    try {
        for (const FisbNexradFrame& frame : FisbNexradDecoder::decodeUplinkPayload(payload)) {
            if (m_disposed) {
                return;
            }
            Q_EMIT nexradStream(frame);
        }
        processText(payload);
    } catch (const std::exception&) {
        // A payload that can't be read is dropped with what it already gave.
    }
}

void FisBService::processText(QByteArrayView payload)
{
    FisbInformationFrames::forEachApdu(payload, [this](QByteArrayView frameData) {
        const auto apdu = FisbTextApdu::decode(frameData);
        if (!apdu) {
            return true;
        }
        for (const QString& record : apdu->records) {
            if (m_disposed) {
                return false;
            }
            parseTextRecord(record, apdu->productId);
        }
        return !m_disposed;
    });
}

void FisBService::parseTextRecord(const QString& record, int productId)
{
    if (record.startsWith(QLatin1String("METAR ")) || record.startsWith(QLatin1String("SPECI "))) {
        parseMetarText(record);
    } else if (record.startsWith(QLatin1String("TAF"))) {
        parseTafText(record);
    } else if (isBareReport(record)) {
        if (productId == FisbTextApdu::kMetarProduct) {
            parseMetarText(QStringLiteral("METAR ") + record);
        } else if (productId == FisbTextApdu::kTafProduct) {
            parseTafText(QStringLiteral("TAF ") + record);
        }
    }
}

std::optional<QString> FisBService::stationOfNewReport(const QString& text, QLatin1String kind)
{
    const QList<QStringView> tokens = ReportTokens::split(text);
    if (tokens.size() < 3) {
        return std::nullopt;
    }
    // A TAF may name its amendment or correction before the station.
    qsizetype index = 1;
    if (kind == QLatin1String("TAF") && (tokens[1] == u"AMD" || tokens[1] == u"COR")) {
        index = 2;
    }
    const QString station = tokens[index].toString().toUpper();
    if (station.size() != 4 || isDuplicate(kind + QLatin1Char(':') + station + QLatin1Char(':') + text)) {
        return std::nullopt;
    }
    return station;
}

void FisBService::parseMetarText(const QString& text)
{
    const auto station = stationOfNewReport(text, QLatin1String("METAR"));
    if (!station || m_disposed) {
        return;
    }
    FisBMetar metar;
    metar.productId = FisbTextApdu::kMetarProduct;
    metar.rawText = text;
    metar.receivedAt = m_clock.now();
    metar.stationId = *station;
    metar.isSpeci = text.startsWith(QLatin1String("SPECI"));
    Q_EMIT metarStream(metar);
}

void FisBService::parseTafText(const QString& text)
{
    const auto station = stationOfNewReport(text, QLatin1String("TAF"));
    if (!station || m_disposed) {
        return;
    }
    FisBTaf taf;
    taf.productId = FisbTextApdu::kTafProduct;
    taf.rawText = text;
    taf.receivedAt = m_clock.now();
    taf.stationId = *station;
    // The uplink writes an amendment or correction into the report word ("TAF.AMD KXYZ …");
    // other sources put it as a word of its own.
    taf.isAmended = text.startsWith(QLatin1String("TAF.AMD ")) || text.contains(QLatin1String(" AMD "));
    taf.isCorrected = text.startsWith(QLatin1String("TAF.COR ")) || text.contains(QLatin1String(" COR "));
    Q_EMIT tafStream(taf);
}

bool FisBService::isDuplicate(const QString& key)
{
    const qint64 now = m_clock.nowMs();
    const qint64 cutoff = now - kRepeatWindowMs;
    // Keys are published in time order, so the expired ones sit at the front.
    while (!m_repeatOrder.empty() && m_repeatOrder.front().second < cutoff) {
        dropOldestKey();
    }
    const auto found = m_repeatKeys.constFind(key);
    // After the clock stepped back an expired key may still sit behind a newer one.
    if (found != m_repeatKeys.cend() && found.value() >= cutoff) {
        return true;
    }
    m_repeatKeys.insert(key, now);
    m_repeatOrder.emplace_back(key, now);
    while (m_repeatOrder.size() > static_cast<std::size_t>(kMaxRepeatKeys)) {
        dropOldestKey();
    }
    return false;
}

void FisBService::dropOldestKey()
{
    const auto& [key, stamp] = m_repeatOrder.front();
    const auto it = m_repeatKeys.constFind(key);
    // A key published again after expiring has a newer entry further back; keep that one.
    if (it != m_repeatKeys.cend() && it.value() == stamp) {
        m_repeatKeys.erase(it);
    }
    m_repeatOrder.pop_front();
}

} // namespace qm
