#include "domain/aircraft/aircraft_registration.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace qm {
namespace {

// Each word capitalised; words holding a digit (model numbers such as 172S) stay as they are.
QString titleCase(const QString& text)
{
    QStringList words;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const bool hasDigit = std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
        words << (hasDigit ? word : word.left(1).toUpper() + word.mid(1).toLower());
    }
    return words.join(QLatin1Char(' '));
}

} // namespace

QString AircraftRegistration::icaoText(qint64 address)
{
    return QString::number(address, 16).toUpper().rightJustified(6, QLatin1Char('0'));
}

QString AircraftRegistration::tailNumber() const { return QLatin1Char('N') + nNumber; }

bool AircraftRegistration::hasRegistrant() const { return !registrant.trimmed().isEmpty(); }

QString AircraftRegistration::displayType() const
{
    QStringList parts;
    const QString maker = titleCase(mfr.trimmed());
    if (!maker.isEmpty()) {
        parts << maker;
    }
    const QString name = model.trimmed();
    if (!name.isEmpty()) {
        parts << name;
    }
    return parts.join(QLatin1Char(' '));
}

std::optional<QString> AircraftRegistration::typeAircraftLabel() const
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("1"), QStringLiteral("Glider")},
        {QStringLiteral("2"), QStringLiteral("Balloon")},
        {QStringLiteral("3"), QStringLiteral("Blimp")},
        {QStringLiteral("4"), QStringLiteral("Fixed wing single-engine")},
        {QStringLiteral("5"), QStringLiteral("Fixed wing multi-engine")},
        {QStringLiteral("6"), QStringLiteral("Rotorcraft")},
        {QStringLiteral("7"), QStringLiteral("Weight-shift")},
        {QStringLiteral("8"), QStringLiteral("Powered parachute")},
        {QStringLiteral("9"), QStringLiteral("Gyroplane")},
        {QStringLiteral("H"), QStringLiteral("Hybrid")},
        {QStringLiteral("O"), QStringLiteral("Other")},
    };
    const auto it = labels.constFind(typeAircraft.trimmed().toUpper());
    if (it == labels.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

} // namespace qm
