#include "support/child_run.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace qm::test {
namespace {

const char* const kChildVariable = "QM_CHILD_TEST";

} // namespace

ChildRun runTestInChild(const QString& test, int timeoutMs)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), test);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    ChildRun run;
    if (!child.waitForStarted() || !child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
        run.output = QString::fromLocal8Bit(child.readAll()) + QStringLiteral("\n(the child did not end in time)");
        return run;
    }
    run.ended = child.exitStatus() == QProcess::NormalExit;
    run.exitCode = child.exitCode();
    run.output = QString::fromLocal8Bit(child.readAll());
    return run;
}

bool isChildFor(const QString& test) { return qEnvironmentVariable(kChildVariable) == test; }

} // namespace qm::test
