#include "data/logbook/track_gpx_exporter.h"

#include "core/utils/output_text.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

namespace qm {
namespace {

// GPX coordinates are XML Schema decimals, which have no exponent: the shortest plain decimal
// that reads back to the same double, a whole value with ".0".
QString gpxDecimal(double value)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

} // namespace

std::optional<std::vector<std::vector<double>>> TrackGpxExporter::parse(const std::optional<QString>& trackJson)
{
    if (!trackJson || trackJson->isEmpty()) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(trackJson->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        return std::nullopt;
    }
    std::vector<std::vector<double>> points;
    const QJsonArray array = doc.array();
    points.reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue& element : array) {
        if (!element.isArray()) {
            continue;
        }
        const QJsonArray items = element.toArray();
        if (items.size() < 2) {
            continue;
        }
        std::vector<double> point;
        point.reserve(static_cast<std::size_t>(items.size()));
        bool numbers = true;
        for (const QJsonValue& item : items) {
            if (!item.isDouble()) {
                numbers = false;
                break;
            }
            point.push_back(item.toDouble());
        }
        if (numbers) {
            points.push_back(std::move(point));
        }
    }
    return points;
}

QString TrackGpxExporter::escape(const QString& text)
{
    QString out = OutputText::clean(text);
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    out.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return out;
}

std::optional<QString> TrackGpxExporter::buildGpx(const std::optional<QString>& trackJson, const QString& name)
{
    std::optional<std::vector<std::vector<double>>> points = parse(trackJson);
    if (!points) {
        return std::nullopt;
    }
    // A position outside the globe would make the document invalid GPX; such a point is left out.
    std::erase_if(*points, [](const std::vector<double>& p) { return !(std::fabs(p[0]) <= 90.0 && std::fabs(p[1]) <= 180.0); });
    if (points->empty()) {
        return std::nullopt;
    }
    QString gpx;
    gpx.reserve(static_cast<qsizetype>(points->size()) * 110 + 256);
    gpx += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    gpx += QStringLiteral("<gpx version=\"1.1\" creator=\"Quillmarsh\" xmlns=\"%1\">\n").arg(QString::fromLatin1(gpxNamespace));
    gpx += QStringLiteral("  <trk>\n");
    gpx += QStringLiteral("    <name>") + escape(name) + QStringLiteral("</name>\n");
    gpx += QStringLiteral("    <trkseg>\n");
    for (const std::vector<double>& p : *points) {
        gpx += QLatin1String("      <trkpt lat=\"");
        gpx += gpxDecimal(p[0]);
        gpx += QLatin1String("\" lon=\"");
        gpx += gpxDecimal(p[1]);
        gpx += QLatin1String("\">");
        if (p.size() > 2) {
            gpx += QLatin1String("<ele>");
            gpx += QString::number(p[2] * 0.3048, 'f', 1);
            gpx += QLatin1String("</ele>");
        }
        if (p.size() > 3 && p[3] > 0 && p[3] < 8.64e15) {
            // ISO 8601 in UTC with milliseconds: 2024-05-01T14:03:07.250Z.
            const QDateTime time = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::trunc(p[3])), Qt::UTC);
            gpx += QLatin1String("<time>");
            gpx += time.toString(Qt::ISODateWithMs);
            gpx += QLatin1String("</time>");
        }
        gpx += QLatin1String("</trkpt>\n");
    }
    gpx += QStringLiteral("    </trkseg>\n  </trk>\n</gpx>\n");
    return gpx;
}

} // namespace qm
