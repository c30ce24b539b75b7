#pragma once

#include "core/utils/single_flight.h"

#include <QRgb>
#include <QString>
#include <QVector3D>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

// One coloured triangle of the replay's aircraft, corners in metres (nose -z, top +y, right wing
// +x), used without scaling.
struct ModelTriangle {
    QVector3D a;
    QVector3D b;
    QVector3D c;
    QRgb color = 0xFFCCCCCC;
};
using AircraftModel = std::vector<ModelTriangle>;

// The subset of Wavefront OBJ and MTL the model uses: "v", "f" (fanned, indices before the first
// "/", 1-based; out-of-range corners drop the triangle), "usemtl", and the MTL's "newmtl" and
// "Kd". Anything else is ignored; malformed lines never fail the parse.
AircraftModel parseObj(const QString& objText, const QString& mtlText);

// Reads and parses the model once and keeps it: callers that ask while a load runs share it, and
// a failed load is tried again by the next caller.
class AircraftModelLoader {
public:
    struct Source {
        QString obj;
        QString mtl;
    };
    // Reads the two texts; throws when one cannot be read.
    using Reader = std::function<QCoro::Task<Source>()>;

    static inline const QString kObjResource = QStringLiteral(":/qm/models/bonanza_vtail.obj");
    static inline const QString kMtlResource = QStringLiteral(":/qm/models/bonanza_vtail.mtl");

    // Without a reader: the application's own assets, read and parsed on a worker.
    explicit AircraftModelLoader(Reader reader = {});

    QCoro::Task<AircraftModel> load();
    const std::optional<AircraftModel>& cached() const { return *m_cached; }

    // The asset texts; throws when a resource is missing.
    static Source readAssets();

private:
    Reader m_reader;
    std::shared_ptr<std::optional<AircraftModel>> m_cached = std::make_shared<std::optional<AircraftModel>>();
    SingleFlight<AircraftModel> m_flight;
};

} // namespace qm
