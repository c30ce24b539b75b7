/*
 * Wraps each event delivery in a catch-all that reports the exception and answers false.
 */
#include "platform/crash/guarded_application.h"

#include "core/error/uncaught_errors.h"

namespace qm {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    return guarded([&] { return QApplication::notify(receiver, event); });
}

bool GuardedApplication::guarded(const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (...) {
        // current_exception() has to be called inside the catch block, where the exception is
        // still being handled.
        UncaughtErrors::raise(std::current_exception(), QStringLiteral("event handler"));
        return false;
    }
}

} // namespace qm
