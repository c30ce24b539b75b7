#include "domain/common/geo_json_geometry.h"
#include "fuzz_support.h"

#include <QJsonDocument>

QM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text = qm::fuzz::bytesOf(data, size);
    if (qm::GeoJsonGeometry::boundsProblem(text)) {
        return 0;
    }
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (document.isObject()) {
        for (const qm::LatLng point : {qm::LatLng{0, 0}, qm::LatLng{0.5, 0.5}, qm::LatLng{-45, 170}}) {
            qm::GeoJsonGeometry::contains(document.object(), point);
        }
    }
    return 0;
}
