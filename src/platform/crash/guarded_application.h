#pragma once

#include <QApplication>

#include <functional>

namespace qm {

// The application object of the program: an exception that escapes an event handler (a slot, a
// timer, a resumed coroutine) goes to UncaughtErrors, and so to the crash reporter, and the
// event loop goes on, instead of unwinding through Qt, which does not support it.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The guard itself: runs `deliver` and hands an exception escaping it to UncaughtErrors,
    // answering false (the event was not handled).
    static bool guarded(const std::function<bool()>& deliver);
};

} // namespace qm
