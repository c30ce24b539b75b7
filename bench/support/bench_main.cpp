#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

// The console's report, noting whether any benchmark stopped with an error (a goal it missed, a
// check it failed): the program then exits with 1, so that a script sees it.
class ErrorNotingReporter : public benchmark::ConsoleReporter {
public:
    bool failed = false;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            failed = failed || run.error_occurred;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

// Benchmarks run inside a QApplication (offscreen), like the tests.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Another format asked for is printed by the library's own reporter (without the exit status).
    bool console = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        console = console && !(arg.startsWith("--benchmark_format=") && arg != "--benchmark_format=console");
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (!console) {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    ErrorNotingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed ? 1 : 0;
}
