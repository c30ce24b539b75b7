#include "domain/aircraft/equipment_suffix.h"

namespace qm {

const QList<EquipmentSuffix::Entry>& EquipmentSuffix::entries()
{
    static const QList<Entry> table = {
        {QStringLiteral("/X"), QStringLiteral("No transponder")},
        {QStringLiteral("/T"), QStringLiteral("Transponder, no altitude")},
        {QStringLiteral("/U"), QStringLiteral("Transponder with altitude")},
        {QStringLiteral("/D"), QStringLiteral("DME/TACAN + Transponder")},
        {QStringLiteral("/B"), QStringLiteral("TACAN only")},
        {QStringLiteral("/M"), QStringLiteral("DME + Transponder, no VOR")},
        {QStringLiteral("/A"), QStringLiteral("Area Navigation")},
        {QStringLiteral("/W"), QStringLiteral("Area Navigation + RVSM")},
        {QStringLiteral("/G"), QStringLiteral("GPS")},
        {QStringLiteral("/L"), QStringLiteral("GPS + RVSM")},
        {QStringLiteral("/I"), QStringLiteral("FMS")},
        {QStringLiteral("/Z"), QStringLiteral("FMS + RVSM")},
    };
    return table;
}

QStringList EquipmentSuffix::all()
{
    QStringList codes;
    for (const Entry& entry : entries()) {
        codes.append(entry.code);
    }
    return codes;
}

std::optional<QString> EquipmentSuffix::description(const QString& code)
{
    for (const Entry& entry : entries()) {
        if (entry.code == code) {
            return entry.description;
        }
    }
    return std::nullopt;
}

} // namespace qm
