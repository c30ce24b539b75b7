#include "domain/waypoints/share_envelope.h"
#include "domain/waypoints/user_waypoint.h"
#include "fuzz_support.h"

#include <cmath>

QM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const qm::ShareDecodeResult r = qm::ShareEnvelope::decode(QString::fromUtf8(qm::fuzz::bytesOf(data, size)));
    QM_FUZZ_CHECK(r.error.has_value() != r.waypoints.has_value());
    if (r.waypoints) {
        QM_FUZZ_CHECK(!r.waypoints->empty() && r.waypoints->size() <= static_cast<std::size_t>(qm::ShareEnvelope::maxWaypoints));
        for (const qm::SharedWaypoint& w : *r.waypoints) {
            QM_FUZZ_CHECK(qm::UserWaypoint::isValidName(w.name) && std::abs(w.lat) <= 90.0 && std::abs(w.lng) <= 180.0);
            QM_FUZZ_CHECK(!w.note || w.note->toUtf8().size() <= qm::ShareEnvelope::maxNoteBytes);
        }
    }
    return 0;
}
