#pragma once

#include "fisb/uplink_writer.h"
#include "scenario/weather_scenario.h"

#include <QDateTime>

#include <array>
#include <deque>
#include <vector>

namespace qm::receiver {

// What a ground station in range broadcasts of the scenario's weather, at the broadcast's
// cadence: METARs and SPECIs every 5 minutes, TAFs, winds aloft and restrictions every 10,
// regional radar every 2.5 and the CONUS radar every 15. Products fall due on the simulated
// clock; their uplinks queue and go out a few each second, as slots on the air allow.
class FisbBroadcast {
public:
    static constexpr int kGenericTextProduct = 413; // METAR, SPECI, TAF and winds, as records
    static constexpr int kNotamProduct = 8;
    static constexpr int kUplinksPerSecond = 16;

    enum class Product { metar, taf, winds, tfr, regionalRadar, conusRadar };
    static constexpr std::array<Product, 6> kProducts{Product::metar, Product::taf, Product::winds, Product::tfr,
                                                      Product::regionalRadar, Product::conusRadar};
    static qint64 cadenceSeconds(Product product);

    FisbBroadcast(const services::WeatherScenario& scenario, UplinkWriter::Station station);

    // Queues every product due by now (all of them at the first call).
    void advance(const QDateTime& now);
    // Takes up to a second's worth of queued uplink payloads.
    std::vector<QByteArray> takeSecond();
    std::size_t queued() const { return m_queue.size(); }

    // One product's uplink payloads as broadcast at a time.
    std::vector<QByteArray> uplinks(Product product, const QDateTime& now) const;
    // The scenario's latest METAR or SPECI texts of every station at a time, as broadcast.
    std::vector<QString> metarTexts(const QDateTime& now) const;

private:
    std::vector<QByteArray> textApdus(int productId, const QStringList& records, const QDateTime& now) const;

    const services::WeatherScenario& m_scenario;
    UplinkWriter::Station m_station;
    std::array<QDateTime, 6> m_next;
    std::deque<QByteArray> m_queue;
    mutable int m_fileId = 0;
};

} // namespace qm::receiver
