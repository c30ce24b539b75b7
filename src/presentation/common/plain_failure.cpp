#include "presentation/common/plain_failure.h"

namespace qm {
namespace {

bool mentions(const QString& text, const char* words) { return text.contains(QLatin1String(words), Qt::CaseInsensitive); }

QString capitalised(QString text)
{
    if (!text.isEmpty()) {
        text[0] = text[0].toUpper();
    }
    return text;
}

} // namespace

bool PlainFailure::isConnectionFailure(const QString& failure)
{
    return mentions(failure, "network error") || mentions(failure, "connection refused") || mentions(failure, "host not found");
}

QString PlainFailure::text(const QString& failure, const QString& service)
{
    if (!isConnectionFailure(failure)) {
        return failure;
    }
    if (mentions(failure, "timed out") || mentions(failure, "no answer within") || mentions(failure, "did not answer")) {
        return QStringLiteral("%1 didn't answer in time. Check your internet connection, then try again.").arg(capitalised(service));
    }
    if (mentions(failure, "host not found") || mentions(failure, "network unavailable")) {
        return QStringLiteral("No internet connection: %1 can't be reached. Connect to a network, then try again.").arg(service);
    }
    return QStringLiteral("Can't reach %1 right now. Check your internet connection, then try again.").arg(service);
}

} // namespace qm
