#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace qm::bench {

// A logbook entry as the app sends it to the backend: a 1.3 h cross-country with every field set.
inline QJsonObject logbookEntryJson(const QString& clientId, int i)
{
    return {{"clientId", clientId},        {"date", 1700000000000.0 + i * 86400000.0}, {"aircraftTailNumber", "N123AB"},
            {"aircraftType", "C172"},      {"departure", "KPAO"},   {"destination", "KSQL"},   {"route", "KPAO SJC KSQL"},
            {"totalTime", 1.3},            {"picTime", 1.3},        {"nightTime", 0.2},         {"landingsDay", 2},
            {"landingsNight", 1},          {"landingsFullStop", 3}, {"instrumentApproaches", 0}, {"holds", 0},
            {"flightRules", "vfr"},        {"isCrossCountry", false}, {"remarks", "Pattern work, gusty crosswind"}};
}

// logbook:importBatch's arguments: entries "import_<first>" to "import_<first + count - 1>".
inline QJsonObject logbookBatchArgs(int first, int count)
{
    QJsonArray entries;
    for (int i = first; i < first + count; ++i) {
        entries.append(logbookEntryJson(QStringLiteral("import_%1").arg(i), i));
    }
    return {{"entries", entries}};
}

} // namespace qm::bench
