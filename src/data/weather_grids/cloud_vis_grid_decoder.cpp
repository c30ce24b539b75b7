/*
 * Unpacks a cloud/visibility archive into named arrays and builds a CloudVisGrid from them, but
 * only after the scalar entries and the two array shapes have passed their checks. The small
 * helpers look up an entry, read it as a scalar or as floats, and turn NpzFormatException into
 * CloudVisGridDecodeException, so that callers see one error type for a bad archive. The checks
 * run in a fixed order, and the first that fails ends the decoding.
 */
#include "data/weather_grids/cloud_vis_grid_decoder.h"

#include "core/utils/number_text.h"
#include "data/weather/npz_format_exception.h"
#include "data/weather/npz_reader.h"

#include <cmath>

namespace qm {
namespace {

// The reference points into arrays, so arrays must outlive it.
const NpyArray& cloudVisEntry(const NpzArrays& arrays, const char* name)
{
    const NpyArray* array = arrays.find(QLatin1String(name));
    if (!array) {
        throw CloudVisGridDecodeException(QStringLiteral("missing npz entry \"%1\"").arg(QLatin1String(name)));
    }
    return *array;
}

// Reads a scalar; a wrong kind or size becomes "bad npz entry: ...".
template <typename Fn>
auto cloudVisScalar(const NpzArrays& arrays, const char* name, Fn read)
{
    // Looked up outside the try: a missing entry keeps its own "missing npz entry" message,
    // without the "bad npz entry" prefix.
    const NpyArray& array = cloudVisEntry(arrays, name);
    try {
        return read(array);
    } catch (const NpzFormatException& e) {
        throw CloudVisGridDecodeException(QStringLiteral("bad npz entry: ") + e.message());
    }
}

qint64 cloudVisInt(const NpzArrays& arrays, const char* name)
{
    return cloudVisScalar(arrays, name, [](const NpyArray& a) { return a.scalarInt(); });
}

double cloudVisReal(const NpzArrays& arrays, const char* name)
{
    return cloudVisScalar(arrays, name, [](const NpyArray& a) { return a.scalarDouble(); });
}

// Rows come first: nx = 300 and ny = 200 need the shape (200, 300). A transposed (300, 200) holds
// as many values but is refused, because its cells would land in the wrong places.
void checkCloudVisShape(const NpyArray& array, const char* name, qint64 ny, qint64 nx)
{
    const std::vector<qint64>& shape = array.shape();
    if (shape.size() != 2 || shape[0] != ny || shape[1] != nx) {
        throw CloudVisGridDecodeException(
            QStringLiteral("%1 shape %2 != (%3, %4)").arg(QLatin1String(name), shapeText(shape)).arg(ny).arg(nx));
    }
}

std::vector<float> cloudVisFloats(const NpyArray& array)
{
    try {
        return array.toFloat32();
    } catch (const NpzFormatException& e) {
        throw CloudVisGridDecodeException(QStringLiteral("bad npz entry: ") + e.message());
    }
}

} // namespace

CloudVisGrid decodeCloudVisGridNpz(const QByteArray& archive, const QString& cycle, int requestedHour)
{
    NpzArrays arrays;
    try {
        arrays = decodeNpz(archive);
    } catch (const NpzFormatException& e) {
        throw CloudVisGridDecodeException(QStringLiteral("bad npz: ") + e.message());
    }
    // Checked before any other entry is read, since another layout could give the same names
    // another meaning.
    const qint64 layout = cloudVisInt(arrays, "layout_version");
    if (layout != 1) {
        throw CloudVisGridDecodeException(QStringLiteral("unsupported layout_version %1").arg(layout));
    }
    const qint64 hour = cloudVisInt(arrays, "forecast_hour");
    if (hour != requestedHour) {
        throw CloudVisGridDecodeException(QStringLiteral("forecast_hour %1 != requested %2").arg(hour).arg(requestedHour));
    }
    const qint64 nx = cloudVisInt(arrays, "nx");
    const qint64 ny = cloudVisInt(arrays, "ny");
    // Each axis needs at least two points, so a 1x50 grid is refused, as are zero and negative
    // sizes.
    if (nx < 2 || ny < 2) {
        throw CloudVisGridDecodeException(QStringLiteral("degenerate grid %1x%2").arg(nx).arg(ny));
    }
    const NpyArray& ceiling = cloudVisEntry(arrays, "ceiling_m");
    const NpyArray& visibility = cloudVisEntry(arrays, "visibility_m");
    checkCloudVisShape(ceiling, "ceiling_m", ny, nx);
    checkCloudVisShape(visibility, "visibility_m", ny, nx);
    const double dx = cloudVisReal(arrays, "dx");
    const double dy = cloudVisReal(arrays, "dy");
    // Written so that NaN fails too.
    if (!(dx > 0) || !(dy > 0)) {
        throw CloudVisGridDecodeException(
            QStringLiteral("non-positive cell size dx=%1 dy=%2").arg(NumberText::formatReal(dx), NumberText::formatReal(dy)));
    }
    // The text is thrown away; the read only makes an archive without a readable ref_time fail.
    cloudVisScalar(arrays, "ref_time", [](const NpyArray& a) { return a.scalarString(); });
    const double lo1 = cloudVisReal(arrays, "lo1");
    const double la1 = cloudVisReal(arrays, "la1");
    if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(lo1) || !std::isfinite(la1)) {
        // An infinite cell size or corner would place every cell at infinity.
        throw CloudVisGridDecodeException(QStringLiteral("grid geometry is not finite"));
    }

    CloudVisGrid grid;
    grid.lo1 = lo1;
    grid.la1 = la1;
    grid.dx = dx;
    grid.dy = dy;
    grid.nx = static_cast<int>(nx);
    grid.ny = static_cast<int>(ny);
    // The float conversion waits until every check has passed, but it can itself still throw for
    // an unsuitable element type.
    grid.ceilingMetres = cloudVisFloats(ceiling);
    grid.visibilityMetres = cloudVisFloats(visibility);
    grid.forecastHour = requestedHour;
    grid.cycle = cycle;
    return grid;
}

} // namespace qm
