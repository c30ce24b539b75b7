#pragma once

#include <QString>

namespace qm::test {

// A test that quits as the app does. Run alone in a process of its own, the test ends and main()
// tears down the application and then the statics: whatever is still on its way by then (a
// request, a timer, a worker, a coroutine) meets them there, and under the sanitizers that is a
// report that fails the process.
struct ChildRun {
    bool ended = false; // ended by itself, neither killed nor crashed
    int exitCode = -1;
    QString output; // its standard output and error
};

// Runs `test` ("Suite.Name") of this program alone in a child process and waits for its end.
ChildRun runTestInChild(const QString& test, int timeoutMs = 60'000);
// Whether this process is the child started for `test`: such a test does its work only there.
bool isChildFor(const QString& test);

} // namespace qm::test
