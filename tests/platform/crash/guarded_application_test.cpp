#include "platform/crash/guarded_application.h"

#include "core/error/uncaught_errors.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <stdexcept>

namespace qm {
namespace {

// An object whose event handler throws, as a slot or a resumed coroutine might.
class ThrowingReceiver : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User) {
            throw std::runtime_error("handler failed");
        }
        return QObject::event(event);
    }
};

TEST(GuardedApplicationTest, AnExceptionEscapingAnEventHandlerGoesToTheUncaughtErrorHandler)
{
    QStringList seen;
    const auto previous = UncaughtErrors::setHandler([&](std::exception_ptr error, const QString& where) {
        seen.append(where + QStringLiteral(" | ") + UncaughtErrors::describe(error));
    });
    ThrowingReceiver receiver;
    QEvent event(QEvent::User);
    const bool handled = GuardedApplication::guarded([&] { return QCoreApplication::sendEvent(&receiver, &event); });
    UncaughtErrors::setHandler(previous);

    EXPECT_FALSE(handled);
    EXPECT_EQ(seen, QStringList{QStringLiteral("event handler | std::runtime_error: handler failed")});
}

} // namespace
} // namespace qm
