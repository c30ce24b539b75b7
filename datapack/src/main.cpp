/*
 * Turns the command line into a PackOptions and hands it to PackPublisher::build, which does all
 * the work on files. Progress lines go to standard output and a failure goes to standard error.
 * The exit code is 0 both when a pack is written and when the build finds nothing to change.
 */
#include "pack_builder.h"
#include "pack_publisher.h"
#include "source_lines.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

using namespace qm::datapack;

int main(int argc, char** argv)
{
    // Charts are drawn with QPainter on images; no window is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable above has to be set first, because this constructor picks the platform
    // plugin.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmarsh-datapack"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Builds the data host's files from public data (not for navigation)."));
    parser.addHelpOption();
    const QCommandLineOption sources(QStringLiteral("sources"), QStringLiteral("Source cache folder (from fetch_sources.sh)."),
        QStringLiteral("dir"), QStringLiteral("build/local-data-cache"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Data host folder to write."), QStringLiteral("dir"),
        QStringLiteral("build/local-data"));
    const QCommandLineOption noCharts(QStringLiteral("no-charts"), QStringLiteral("Build the database and manifests only."));
    const QCommandLineOption chartZoom(QStringLiteral("chart-max-zoom"), QStringLiteral("Highest chart zoom over the 48 states (4 to 9)."),
        QStringLiteral("z"), QStringLiteral("9"));
    parser.addOptions({sources, out, noCharts, chartZoom});
    // Ends the process itself for --help or an unknown option, so the code below sees only parsed
    // values.
    parser.process(app);

    PackOptions options;
    options.sourcesDir = parser.value(sources);
    options.outputDir = parser.value(out);
    options.charts = !parser.isSet(noCharts);
    // Text that is not a number converts to 0 and so becomes 4; 12 becomes 9.
    options.chartMaxZoom = std::clamp(parser.value(chartZoom).toInt(), 4, 9);
    QTextStream console(stdout);
    try {
        PackPublisher::build(options, [&](const QString& line) { console << "datapack: " << line << Qt::endl; });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillmarsh-datapack: %s\n", e.what());
        return 1;
    }
    return 0;
}
