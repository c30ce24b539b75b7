#include "domain/weather/convective_outlook.h"
#include "domain/weather/metar.h"
#include "domain/weather/notam.h"
#include "domain/weather/pirep.h"
#include "domain/weather/sigmet.h"
#include "domain/weather/taf.h"
#include "domain/weather/tfr.h"
#include "domain/weather/winds_aloft_forecast.h"
#include "fuzz_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>

QM_FUZZ_INIT

namespace {

template <typename Fn>
void attempt(Fn&& read)
{
    try {
        read();
    } catch (const std::exception&) {
        // A typed failure is the promised answer to a malformed record.
    }
}

} // namespace

// A weather API answer: an object or a list of records, each given to every record reader.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static qm::ManualClock clock;
    const QJsonDocument document = QJsonDocument::fromJson(qm::fuzz::bytesOf(data, size));
    QJsonArray records = document.isArray() ? document.array() : QJsonArray{document.object()};
    for (const QJsonValue& value : records) {
        const QJsonObject json = value.toObject();
        attempt([&] { qm::Metar::fromJson(json, clock); });
        attempt([&] { qm::Taf::fromJson(json); });
        attempt([&] { qm::Pirep::fromJson(json); });
        attempt([&] { qm::Sigmet::fromJson(json); });
        attempt([&] { qm::Tfr::fromJson(json, clock); });
        attempt([&] { qm::Notam::fromJson(json, clock); });
        attempt([&] { qm::WindsAloftForecast::fromJson(json, clock); });
        attempt([&] { qm::ConvectiveOutlook::fromJson(json, clock); });
    }
    return 0;
}
