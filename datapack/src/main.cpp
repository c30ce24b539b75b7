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
    parser.addOptions({sources, out});
    parser.process(app);

    PackOptions options;
    options.sourcesDir = parser.value(sources);
    options.outputDir = parser.value(out);
    QTextStream console(stdout);
    try {
        PackPublisher::build(options, [&](const QString& line) { console << "datapack: " << line << Qt::endl; });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillmarsh-datapack: %s\n", e.what());
        return 1;
    }
    return 0;
}
