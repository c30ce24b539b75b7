#include "domain/filing/fss_weather_products.h"

#include "domain/filing/fss_product_text.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSet>
#include <QStringList>

#include <array>
#include <utility>

namespace qm {

std::vector<FssItem> FssWeatherProducts::synopsis(const QJsonObject& category)
{
    std::vector<FssItem> items;
    for (const QJsonValue& element : FssProductText::list(category, QStringLiteral("synopsisSurfaceAnalysisList"))) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject o = element.toObject();
        std::optional<QString> text = FssProductText::pair(o.value(QLatin1String("textInfo")));
        if (!text) {
            text = FssProductText::pair(o.value(QLatin1String("text")));
        }
        if (!text) {
            continue;
        }
        FssItem item;
        item.text = text;
        item.fullText = text;
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<FssItem> FssWeatherProducts::metars(const QJsonObject& category)
{
    std::vector<FssItem> items;
    for (const QJsonValue& element : FssProductText::list(category, QStringLiteral("metarSection"))) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject section = element.toObject();
        const std::optional<QString> heading = FssProductText::of(section.value(QLatin1String("sectionHeading")));
        for (const QJsonValue& entryValue : FssProductText::list(section, QStringLiteral("metars"))) {
            if (!entryValue.isObject()) {
                continue;
            }
            const QJsonObject entry = entryValue.toObject();
            const QJsonValue current = entry.value(QLatin1String("currentMetar"));
            if (!current.isObject()) {
                continue;
            }
            std::optional<QString> text = FssProductText::pair(current.toObject().value(QLatin1String("text")));
            if (!text) {
                text = FssProductText::pair(current);
            }
            if (!text) {
                continue;
            }
            FssItem item;
            item.label = heading;
            item.text = FssProductText::leadLine(*text);
            item.fullText = text;
            item.condition = FssProductText::of(current.toObject().value(QLatin1String("condition")));
            item.location = FssProductText::of(entry.value(QLatin1String("airportId")));
            items.push_back(std::move(item));
        }
    }
    return items;
}

std::vector<FssItem> FssWeatherProducts::tafs(const QJsonObject& category)
{
    std::vector<FssItem> items;
    for (const QJsonValue& element : FssProductText::list(category, QStringLiteral("terminalAreaForecast"))) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject taf = element.toObject();
        QStringList texts;
        QSet<QString> seen;
        for (const QJsonValue& data : FssProductText::list(taf, QStringLiteral("tafData"))) {
            if (!data.isObject()) {
                continue;
            }
            const std::optional<QString> text = FssProductText::pair(data.toObject().value(QLatin1String("text")));
            if (text && !seen.contains(*text)) {
                seen.insert(*text);
                texts.append(*text);
            }
        }
        if (texts.isEmpty()) {
            continue;
        }
        FssItem item;
        item.text = FssProductText::leadLine(texts.first());
        item.fullText = texts.join(QLatin1Char('\n'));
        const QJsonValue passing = taf.value(QLatin1String("passingCondition"));
        if (passing.isObject()) {
            item.condition = FssProductText::of(passing.toObject().value(QLatin1String("timeCondition")));
        }
        item.location = FssProductText::of(taf.value(QLatin1String("icaoLocation")));
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<FssItem> FssWeatherProducts::outlook(const QJsonObject& category)
{
    static const std::array<std::pair<const char*, const char*>, 3> days = {
        {{"dayOneList", "Day 1"}, {"dayTwoList", "Day 2"}, {"dayThreeList", "Day 3"}}};
    std::vector<FssItem> items;
    for (const auto& [member, label] : days) {
        for (const QJsonValue& element : FssProductText::list(category, QLatin1String(member))) {
            const std::optional<QString> text = FssProductText::pair(element);
            if (!text) {
                continue;
            }
            FssItem item;
            item.label = QString::fromLatin1(label);
            item.text = text;
            item.fullText = text;
            items.push_back(std::move(item));
        }
    }
    return items;
}

std::vector<FssItem> FssWeatherProducts::winds(const QJsonObject& category)
{
    std::vector<FssItem> items;
    for (const QJsonValue& element : FssProductText::list(category, QStringLiteral("windsAloft"))) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject winds = element.toObject();
        for (const QJsonValue& dataValue : FssProductText::list(winds, QStringLiteral("windsAloftData"))) {
            if (!dataValue.isObject()) {
                continue;
            }
            const QJsonObject data = dataValue.toObject();
            QStringList parts;
            for (const QJsonValue& rowValue : FssProductText::list(data, QStringLiteral("windData"))) {
                if (!rowValue.isObject()) {
                    continue;
                }
                const QJsonObject row = rowValue.toObject();
                const std::optional<QString> altitude = FssProductText::of(row.value(QLatin1String("altitude")));
                const std::optional<QString> wind = FssProductText::of(row.value(QLatin1String("directionSpeedTemp")));
                if (altitude && wind) {
                    parts.append(*altitude + QStringLiteral(": ") + *wind);
                }
            }
            const QString joined = parts.join(QStringLiteral("   "));
            if (joined.isEmpty()) {
                continue;
            }
            FssItem item;
            const QJsonValue position = data.value(QLatin1String("position"));
            item.label = position.isUndefined() || position.isNull() ? FssProductText::of(winds.value(QLatin1String("effectiveDayTime")))
                                                                    : FssProductText::of(position);
            item.text = joined;
            items.push_back(std::move(item));
        }
    }
    return items;
}

std::vector<FssItem> FssWeatherProducts::flowControl(const QJsonObject& category)
{
    static const std::array<std::pair<const char*, const char*>, 7> lists = {{{"departureList", "Departure"},
                                                                              {"routeList", "En Route"},
                                                                              {"destinationList", "Destination"},
                                                                              {"alternate1List", "Alternate 1"},
                                                                              {"alternate2List", "Alternate 2"},
                                                                              {"areaList", "Area"},
                                                                              {"otherList", "Other"}}};
    std::vector<FssItem> items;
    for (const auto& [member, label] : lists) {
        for (const QJsonValue& element : FssProductText::list(category, QLatin1String(member))) {
            std::optional<QString> text = FssProductText::pair(element);
            if (!text && element.isObject()) {
                text = FssProductText::pair(element.toObject().value(QLatin1String("text")));
            }
            if (!text) {
                continue;
            }
            FssItem item;
            item.label = QString::fromLatin1(label);
            item.text = text;
            items.push_back(std::move(item));
        }
    }
    return items;
}

} // namespace qm
