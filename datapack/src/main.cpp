#include "pack_builder.h"
#include "pack_publisher.h"
#include "source_lines.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

using namespace qm::datapack;

int main(int argc, char** argv)
{
    // Charts are drawn with QPainter on images; no window is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmarsh-datapack"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Builds the data host's files from public data (not for navigation)."));
    parser.addHelpOption();
    const QCommandLineOption sources(QStringLiteral("sources"), QStringLiteral("Source cache folder (from fetch_sources.sh)."),
        QStringLiteral("dir"), QStringLiteral("build/local-data-cache"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Data host folder to write."), QStringLiteral("dir"),
        QStringLiteral("build/local-data"));
    const QCommandLineOption detail(QStringLiteral("detail-region"), QStringLiteral("Region charted to the detail zoom: south,north,west,east."),
        QStringLiteral("box"), QStringLiteral("36.5,40.0,-123.5,-119.5"));
    const QCommandLineOption chartZoom(QStringLiteral("chart-max-zoom"), QStringLiteral("Highest chart zoom over the 48 states."), QStringLiteral("z"),
        QStringLiteral("9"));
    const QCommandLineOption detailZoom(QStringLiteral("detail-max-zoom"), QStringLiteral("Highest chart zoom over the detail region."),
        QStringLiteral("z"), QStringLiteral("11"));
    const QCommandLineOption baseZoom(QStringLiteral("base-max-zoom"), QStringLiteral("Highest street-map base tile zoom."), QStringLiteral("z"),
        QStringLiteral("10"));
    const QCommandLineOption noCharts(QStringLiteral("no-charts"), QStringLiteral("Build the database and manifests only."));
    parser.addOptions({sources, out, detail, chartZoom, detailZoom, baseZoom, noCharts});
    parser.process(app);

    PackOptions options;
    options.sourcesDir = parser.value(sources);
    options.outputDir = parser.value(out);
    const QStringList box = parser.value(detail).split(QLatin1Char(','));
    bool ok = box.size() == 4;
    double values[4] = {};
    for (int i = 0; ok && i < 4; ++i) {
        values[i] = box[i].toDouble(&ok);
    }
    if (!ok || values[0] >= values[1] || values[2] >= values[3]) {
        std::fprintf(stderr, "quillmarsh-datapack: --detail-region needs south,north,west,east\n");
        return 2;
    }
    options.detailSouth = values[0];
    options.detailNorth = values[1];
    options.detailWest = values[2];
    options.detailEast = values[3];
    const auto zoom = [&](const QCommandLineOption& o, int low, int high, int& into) {
        bool good = false;
        const int z = parser.value(o).toInt(&good);
        if (!good || z < low || z > high) {
            std::fprintf(stderr, "quillmarsh-datapack: --%s must be %d to %d\n", qPrintable(o.names().front()), low, high);
            return false;
        }
        into = z;
        return true;
    };
    if (!zoom(chartZoom, 4, 12, options.chartMaxZoom) || !zoom(detailZoom, 4, 13, options.detailMaxZoom) ||
        !zoom(baseZoom, 0, 12, options.baseMaxZoom)) {
        return 2;
    }
    options.charts = !parser.isSet(noCharts);

    QTextStream console(stdout);
    try {
        PackPublisher::build(options, [&](const QString& line) { console << "datapack: " << line << Qt::endl; });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillmarsh-datapack: %s\n", e.what());
        return 1;
    }
    return 0;
}
