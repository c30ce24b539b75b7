#include "presentation/filing/filing_form_text.h"

#include "core/log/app_logger.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

const QString kFilingFormLog = QStringLiteral("FilingSheet");

} // namespace

QString FilingFormText::hhmm(std::optional<qint64> seconds)
{
    if (!seconds || *seconds <= 0) {
        return {};
    }
    const qint64 minutes = *seconds / 60;
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString FilingFormText::enduranceText(double usableGal, double burnGph)
{
    if (!(usableGal > 0) || !(burnGph > 0)) {
        return {};
    }
    const qint64 minutes = std::llround(usableGal / burnGph * 60.0);
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

qint64 FilingFormText::parseHhmm(const QString& text)
{
    const QStringList pieces = text.split(QLatin1Char(':'));
    bool ok = false;
    qint64 hours = pieces.value(0).trimmed().toLongLong(&ok);
    if (!ok) {
        hours = 0;
    }
    qint64 minutes = pieces.size() > 1 ? pieces.value(1).trimmed().toLongLong(&ok) : 0;
    if (pieces.size() > 1 && !ok) {
        minutes = 0;
    }
    // Bounded so that a typed run of digits cannot overflow; validation refuses it anyway.
    hours = std::clamp<qint64>(hours, -1'000'000, 1'000'000);
    minutes = std::clamp<qint64>(minutes, -1'000'000, 1'000'000);
    return hours * 3600 + minutes * 60;
}

QCoro::Task<QString> FilingFormText::icaoize(QString text, std::function<QCoro::Task<std::optional<QString>>(QString)> icaoIdOf)
{
    const QString id = text.trimmed().toUpper();
    static const QRegularExpression threeLetters(QStringLiteral("^[A-Z]{3}$"));
    if (!threeLetters.match(id).hasMatch()) {
        co_return id;
    }
    if (icaoIdOf) {
        try {
            auto asking = icaoIdOf(id);
            const std::optional<QString> icao = co_await std::move(asking);
            if (icao && !icao->trimmed().isEmpty()) {
                co_return icao->trimmed().toUpper();
            }
        } catch (const std::exception& error) {
            AppLogger::debug(kFilingFormLog, QStringLiteral("no ICAO identifier for ") + id + QStringLiteral(": ") + QString::fromStdString(error.what()));
        }
    }
    co_return QStringLiteral("K") + id;
}

int FilingFormText::number(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace qm
