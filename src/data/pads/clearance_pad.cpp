#include "data/pads/clearance_pad.h"

#include "core/log/app_logger.h"
#include "data/aviation/airport_local_data_source.h"

#include <QRegularExpression>

namespace qm {

ClearancePad::ClearancePad(ScratchpadPadsRepository repository, AirportLocalDataSource& airports)
    : m_repository(std::move(repository)), m_airports(&airports)
{
}

QString ClearancePad::trimFrequency(double mhz)
{
    QString text = QString::number(mhz, 'f', 3);
    while (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    if (text.endsWith(QLatin1Char('.'))) {
        text.append(QLatin1Char('0'));
    }
    return text;
}

std::optional<QString> ClearancePad::altitudeLabel(const std::optional<QMap<QString, QString>>& filedFields)
{
    if (!filedFields) {
        return std::nullopt;
    }
    const auto typeA = filedFields->constFind(QStringLiteral("altitudeTypeA"));
    if (typeA != filedFields->constEnd()) {
        bool ok = false;
        const qint64 hundreds = typeA->trimmed().toLongLong(&ok);
        if (ok) {
            return QString::number(hundreds * 100) + QStringLiteral(" ft");
        }
    }
    const QString typeF = filedFields->value(QStringLiteral("altitudeTypeF"));
    if (!typeF.isEmpty()) {
        return QStringLiteral("FL") + typeF;
    }
    return std::nullopt;
}

std::vector<PadFill> ClearancePad::craftFillsForPlan(const FiledPlan& plan, const std::optional<QString>& frequency)
{
    std::vector<PadFill> fills;
    const auto add = [&fills](const QString& letter, const QString& text) {
        if (!text.isEmpty()) {
            fills.push_back({letter, text});
        }
    };
    add(QStringLiteral("C"), plan.destination.trimmed());
    const QString expected = plan.expectedRoute.value_or(QString()).trimmed();
    add(QStringLiteral("R"), expected.isEmpty() ? plan.routeString.trimmed() : expected);
    add(QStringLiteral("A"), altitudeLabel(plan.filedFields).value_or(QString()));
    add(QStringLiteral("F"), frequency.value_or(QString()));
    return fills;
}

QCoro::Task<std::optional<QString>> ClearancePad::likelyDepartureFrequency(QString departure)
{
    AirportLocalDataSource* airports = m_airports;
    const QString id = departure.trimmed().toUpper();
    if (id.isEmpty()) {
        co_return std::nullopt;
    }
    try {
        std::optional<AirportModel> airport = co_await airports->getAirportByIcao(id);
        if (!airport) {
            airport = co_await airports->getAirportById(id);
        }
        if (!airport && id.size() == 4 && id.startsWith(QLatin1Char('K'))) {
            airport = co_await airports->getAirportById(id.mid(1));
        }
        if (!airport) {
            co_return std::nullopt;
        }
        const QList<FrequencyModel> frequencies = co_await airports->getFrequenciesForAirport(airport->id);
        for (FrequencyType type : {FrequencyType::departure, FrequencyType::approach}) {
            std::vector<double> found;
            for (const FrequencyModel& f : frequencies) {
                if (f.type == type) {
                    found.push_back(f.frequency);
                }
            }
            if (found.empty()) {
                continue;
            }
            if (found.size() == 1) {
                co_return trimFrequency(found.front());
            }
            // Several: the choice is the pilot's.
            co_return std::nullopt;
        }
    } catch (const std::exception& error) {
        AppLogger::debug(QStringLiteral("ClearancePad"), QStringLiteral("no departure frequency: ") + QString::fromStdString(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<ScratchpadPad>> ClearancePad::ensure(FiledPlan plan)
{
    // The caller keeps this object for the call; the repository is copied so nothing of it is
    // reached through a dangling pointer if it does not.
    ScratchpadPadsRepository repository = m_repository;
    std::optional<ScratchpadPad> pad;
    Result<std::vector<ScratchpadPad>> pads = co_await repository.listPads();
    if (pads.isSuccess()) {
        for (const ScratchpadPad& candidate : pads.value()) {
            if (candidate.padTemplate == PadTemplate::craft && candidate.name == kPadName) {
                pad = candidate;
                break;
            }
        }
    }
    if (!pad) {
        Result<QString> created = co_await repository.createPad(kPadName, PadTemplate::craft);
        if (created.isFailure()) {
            co_return std::nullopt;
        }
        Result<ScratchpadPad> read = co_await repository.getPad(created.value());
        if (read.isFailure()) {
            co_return std::nullopt;
        }
        pad = read.value();
    }
    if (decodePadPlanFid(pad->content) == std::optional<QString>(plan.flightIdentifier)) {
        co_return pad;
    }
    const std::optional<QString> frequency = co_await likelyDepartureFrequency(plan.departure);
    const QString content = encodeStrokes({}, craftFillsForPlan(plan, frequency), plan.flightIdentifier);
    co_await repository.updatePad(pad->id, content);
    co_return pad->copyWith(content);
}

} // namespace qm
