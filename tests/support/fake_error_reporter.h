#pragma once

#include "core/error/error_reporter.h"
#include "core/error/uncaught_errors.h"

#include <QStringList>

namespace qm::test {

// Records what was reported as "<context> | <type>: <message>".
class FakeErrorReporter : public ErrorReporter {
public:
    void report(std::exception_ptr error, const QString& context) override
    {
        reports.append(context + QStringLiteral(" | ") + UncaughtErrors::describe(error));
    }

    QStringList reports;
};

} // namespace qm::test
