#pragma once

#include "core/error/error_reporter.h"
#include "core/error/uncaught_errors.h"
#include "core/log/app_logger.h"

namespace qm {

// Where caught errors go until the crash reporter is given: the log only.
class LoggingErrorReporter : public ErrorReporter {
public:
    void report(std::exception_ptr error, const QString& context) override
    {
        AppLogger::error(QStringLiteral("ErrorReporter"), context + QStringLiteral(": ") + UncaughtErrors::describe(error));
    }
};

} // namespace qm
