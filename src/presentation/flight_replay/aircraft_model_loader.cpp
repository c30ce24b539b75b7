#include "presentation/flight_replay/aircraft_model_loader.h"

#include "core/utils/run_in_worker.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <stdexcept>

static void qmInitAircraftModelResources()
{
    // Once per process, whichever thread asks first.
    static const bool registered = [] {
        Q_INIT_RESOURCE(aircraft_model);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace qm {

namespace {

constexpr QRgb kModelDefaultGrey = 0xFFCCCCCC;

QStringList modelTokens(const QString& line)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return line.split(space, Qt::SkipEmptyParts);
}

// Trimmed lines that are neither empty nor comments.
QStringList modelStatements(const QString& text)
{
    QStringList lines;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) {
            lines.append(line);
        }
    }
    return lines;
}

double modelNumber(const QString& token)
{
    bool ok = false;
    const double value = token.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

int modelChannel(double value)
{
    // std::round takes halves away from zero.
    return int(std::round(std::clamp(value, 0.0, 1.0) * 255.0));
}

QString modelResourceText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(("cannot read " + path).toStdString());
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

AircraftModel parseObj(const QString& objText, const QString& mtlText)
{
    QHash<QString, QRgb> materials;
    std::optional<QString> material;
    for (const QString& line : modelStatements(mtlText)) {
        const QStringList t = modelTokens(line);
        if (t[0] == QLatin1String("newmtl") && t.size() >= 2) {
            material = t[1];
        } else if (t[0] == QLatin1String("Kd") && t.size() >= 4 && material) {
            materials.insert(*material, qRgb(modelChannel(modelNumber(t[1])), modelChannel(modelNumber(t[2])), modelChannel(modelNumber(t[3]))));
        }
    }

    AircraftModel model;
    std::vector<QVector3D> vertices;
    QRgb colour = kModelDefaultGrey;
    for (const QString& line : modelStatements(objText)) {
        if (line.startsWith(QLatin1String("mtllib"))) {
            continue;
        }
        const QStringList t = modelTokens(line);
        if (t[0] == QLatin1String("v") && t.size() >= 4) {
            vertices.emplace_back(float(modelNumber(t[1])), float(modelNumber(t[2])), float(modelNumber(t[3])));
        } else if (t[0] == QLatin1String("usemtl") && t.size() >= 2) {
            colour = materials.value(t[1], kModelDefaultGrey);
        } else if (t[0] == QLatin1String("f") && t.size() >= 4) {
            std::vector<long long> corners;
            for (qsizetype i = 1; i < t.size(); ++i) {
                bool ok = false;
                const long long index = t[i].section(QLatin1Char('/'), 0, 0).toLongLong(&ok);
                if (ok) {
                    corners.push_back(index - 1);
                }
            }
            const auto inRange = [&vertices](long long i) { return i >= 0 && i < (long long)vertices.size(); };
            for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
                if (inRange(corners[0]) && inRange(corners[k]) && inRange(corners[k + 1])) {
                    model.push_back({vertices[std::size_t(corners[0])], vertices[std::size_t(corners[k])], vertices[std::size_t(corners[k + 1])], colour});
                }
            }
        }
    }
    return model;
}

AircraftModelLoader::AircraftModelLoader(Reader reader) : m_reader(std::move(reader))
{
    qmInitAircraftModelResources();
}

AircraftModelLoader::Source AircraftModelLoader::readAssets()
{
    qmInitAircraftModelResources();
    return Source{modelResourceText(kObjResource), modelResourceText(kMtlResource)};
}

QCoro::Task<AircraftModel> AircraftModelLoader::load()
{
    if (m_cached->has_value()) {
        co_return AircraftModel(**m_cached);
    }
    const std::shared_ptr<std::optional<AircraftModel>> cache = m_cached;
    const Reader reader = m_reader;
    std::function<QCoro::Task<AircraftModel>()> start = [cache, reader]() -> QCoro::Task<AircraftModel> {
        AircraftModel model;
        if (reader) {
            auto reading = reader();
            const Source source = co_await reading;
            model = parseObj(source.obj, source.mtl);
        } else {
            // Resource reads and the parse on a worker; the model is a few hundred triangles.
            auto working = runInWorker([] {
                const Source source = readAssets();
                return parseObj(source.obj, source.mtl);
            });
            model = co_await working;
        }
        *cache = model;
        co_return model;
    };
    auto running = m_flight.run(start);
    AircraftModel model = co_await running;
    co_return model;
}

} // namespace qm
