// The real data pack's charts as the map shows them, tile for tile: built by scripts/datapack.sh
// into build/local-data (or the folder QM_DATAPACK_DIR names). A clone without the pack has no
// such entries.
#include "datapack_gallery.h"
#include "gallery_registry.h"

#include "core/database/database.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <numbers>

QString qm::gallery::packChartsDir()
{
    const QString given = qEnvironmentVariable("QM_DATAPACK_DIR");
    const QString root = given.isEmpty() ? QStringLiteral(QM_TEST_FIXTURES "/../../build/local-data") : given;
    return QDir(root).filePath(QStringLiteral("charts"));
}

namespace {

// The tiles around a place, as the map would lay them, over the dark theme's background.
QPixmap chartMosaic(const QString& path, int z, double lat, double lon, QSize size)
{
    QPixmap out(size);
    out.fill(QColor(0x1E, 0x1F, 0x22));
    const double n = std::ldexp(1.0, z) * 256;
    const double cx = (lon + 180) / 360 * n;
    const double r = lat * std::numbers::pi / 180;
    const double cy = (1 - std::log(std::tan(r) + 1 / std::cos(r)) / std::numbers::pi) / 2 * n;
    const double left = cx - size.width() / 2.0, top = cy - size.height() / 2.0;
    auto db = qm::Database::open(path, qm::Database::OpenMode::readOnly);
    QPainter p(&out);
    for (int x = static_cast<int>(std::floor(left / 256)); x * 256 < left + size.width(); ++x) {
        for (int y = static_cast<int>(std::floor(top / 256)); y * 256 < top + size.height(); ++y) {
            const auto row = db->queryOne(QStringLiteral("SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? AND tile_row = ?"),
                {z, x, (1 << z) - 1 - y});
            QImage tile;
            if (row && tile.loadFromData(row->at(0).blob())) {
                p.drawImage(QPointF(x * 256 - left, y * 256 - top), tile);
            }
        }
    }
    return out;
}

} // namespace

QM_GALLERY_ENTRIES(datapack_charts)
{
    const QString dir = qm::gallery::packChartsDir();
    struct View {
        int zoom;
        double lat, lon;
    };
    // The West at 6, the Bay Area at 9 and 11 (the detail region's highest zoom).
    const View views[] = {{6, 38.5, -119.5}, {9, 37.6, -122.1}, {11, 37.55, -122.15}};
    for (const char* chart : {"vfr_sectionals", "ifr_low", "ifr_high"}) {
        const QString path = QDir(dir).filePath(QLatin1String(chart) + QStringLiteral(".mbtiles"));
        if (!QFile::exists(path)) {
            continue;
        }
        for (const View& v : views) {
            registry.add(QStringLiteral("datapack_chart"), QStringLiteral("%1_z%2").arg(QLatin1String(chart)).arg(v.zoom), {qm::gallery::kDesktop},
                [path, v](qm::gallery::GalleryCanvas& canvas) {
                    auto* label = new QLabel;
                    label->setObjectName(QStringLiteral("datapack_chart"));
                    label->setPixmap(chartMosaic(path, v.zoom, v.lat, v.lon, canvas.size()));
                    canvas.setContent(label);
                });
        }
    }
}
