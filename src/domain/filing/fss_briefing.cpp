#include "domain/filing/fss_briefing.h"

#include "core/utils/output_text.h"
#include "domain/filing/fss_product_text.h"
#include "domain/filing/fss_weather_products.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace qm {

namespace {

using FssExtract = std::function<std::vector<FssItem>(const QJsonObject&)>;

struct FssSummarisation {
    std::optional<QString> tag;
    std::optional<QString> summary;
};

FssSummarisation fssSummarisation(const QJsonObject& record)
{
    const QJsonValue info = record.value(QLatin1String("ngbSummarizationInformation"));
    if (!info.isObject()) {
        return {};
    }
    const QJsonObject o = info.toObject();
    FssSummarisation out;
    const QJsonValue passing = o.value(QLatin1String("passingInformation"));
    const bool red = o.value(QLatin1String("passingSeverity")) == QJsonValue(QStringLiteral("RED"));
    const bool passes = passing.isObject() && !passing.toObject().value(QLatin1String("earliestPassingTime")).isNull() &&
                        !passing.toObject().value(QLatin1String("earliestPassingTime")).isUndefined();
    if (red || passes) {
        out.tag = QStringLiteral("REVIEW");
    }
    const QJsonValue summary = o.value(QLatin1String("summaryText"));
    if (summary.isString()) {
        out.summary = FssBriefing::clean(summary.toString());
    }
    return out;
}

FssExtract fssCond(QString listName)
{
    return [listName](const QJsonObject& category) {
        std::vector<FssItem> items;
        for (const QJsonValue& element : FssProductText::list(category, listName)) {
            if (!element.isObject()) {
                continue;
            }
            const QJsonObject record = element.toObject();
            const std::optional<QString> text = FssProductText::pair(record.value(QLatin1String("text")));
            if (!text) {
                continue;
            }
            const FssSummarisation s = fssSummarisation(record);
            FssItem item;
            item.text = s.summary ? *s.summary : FssProductText::leadLine(*text);
            item.fullText = text;
            item.tag = s.tag;
            item.summary = s.summary;
            const QJsonValue location = record.value(QLatin1String("locationSummary"));
            if (location.isString()) {
                item.location = FssBriefing::clean(location.toString());
            }
            items.push_back(std::move(item));
        }
        return items;
    };
}

std::vector<FssItem> fssNotamRecords(const QJsonValue& value)
{
    QJsonArray list;
    if (value.isArray()) {
        list = value.toArray();
    } else {
        list.append(value);
    }
    std::vector<FssItem> items;
    for (const QJsonValue& element : list) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject record = element.toObject();
        std::optional<QString> text = FssProductText::pair(record.value(QLatin1String("notamTextPlainText")));
        if (!text) {
            text = FssProductText::pair(record.value(QLatin1String("plainText")));
        }
        if (!text) {
            text = FssProductText::pair(element);
        }
        if (!text) {
            text = FssProductText::pair(record.value(QLatin1String("notamTextEncoded")));
        }
        if (!text) {
            continue;
        }
        FssItem item;
        item.text = text;
        item.notamNumber = FssProductText::of(record.value(QLatin1String("notamNumber")));
        const QJsonValue plainLocation = record.value(QLatin1String("notamLocationPlainText"));
        item.location = plainLocation.isUndefined() || plainLocation.isNull() ? FssProductText::of(record.value(QLatin1String("notamLocation")))
                                                                             : FssProductText::of(plainLocation);
        items.push_back(std::move(item));
    }
    return items;
}

FssExtract fssNotamList(QString memberName)
{
    return [memberName](const QJsonObject& category) {
        const QJsonValue value = category.value(memberName);
        if (value.isUndefined() || value.isNull()) {
            return std::vector<FssItem>();
        }
        return fssNotamRecords(value);
    };
}

FssExtract fssNotamSections(QString listName, QString recordName)
{
    return [listName, recordName](const QJsonObject& category) {
        std::vector<FssItem> items;
        for (const QJsonValue& element : FssProductText::list(category, listName)) {
            if (!element.isObject()) {
                continue;
            }
            const QJsonObject section = element.toObject();
            std::optional<QString> heading;
            for (const char* key : {"sectionHeading", "category", "location"}) {
                const QJsonValue v = section.value(QLatin1String(key));
                if (!v.isUndefined() && !v.isNull()) {
                    heading = FssProductText::of(v);
                    break;
                }
            }
            if (heading && *heading == QLatin1String("noSectionHeading")) {
                heading.reset();
            }
            const QJsonValue records = section.value(recordName);
            if (records.isUndefined() || records.isNull()) {
                continue;
            }
            for (FssItem item : fssNotamRecords(records)) {
                item.label = heading;
                items.push_back(std::move(item));
            }
        }
        return items;
    };
}

std::vector<FssItem> fssClosedUnsafe(const QJsonObject& category)
{
    std::vector<FssItem> items;
    for (const QJsonValue& element : FssProductText::list(category, QStringLiteral("closedUnsafeNotam"))) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject facility = element.toObject();
        const std::optional<QString> place = FssProductText::of(facility.value(QLatin1String("location")));
        const QJsonValue records = facility.value(QLatin1String("notamRecord"));
        if (records.isUndefined() || records.isNull()) {
            continue;
        }
        for (FssItem item : fssNotamRecords(records)) {
            item.label = place;
            item.tag = QStringLiteral("REVIEW");
            if (!item.location) {
                item.location = place;
            }
            items.push_back(std::move(item));
        }
    }
    return items;
}

struct FssCategory {
    const char* key;
    const char* title;
    FssGroup group;
    bool alwaysShow;
    FssExtract extract;
};

const std::vector<FssCategory>& fssCategories()
{
    static const std::vector<FssCategory> table = [] {
        const QString airmet = QStringLiteral("airmetList");
        const QString section = QStringLiteral("notamSection");
        const QString record = QStringLiteral("notamRecord");
        using G = FssGroup;
        return std::vector<FssCategory>{
            {"tfr", "Temporary Flight Restrictions", G::adverse, true, fssCond(QStringLiteral("temporaryFlightRestrictionList"))},
            {"ddntm", "Closed & Unsafe Facilities", G::adverse, true, fssClosedUnsafe},
            {"wst", "Convective SIGMETs", G::adverse, true, fssCond(QStringLiteral("convectiveSigmetList"))},
            {"ws", "SIGMETs", G::adverse, true, fssCond(QStringLiteral("sigmetList"))},
            {"ifr", "AIRMET — IFR Conditions", G::adverse, true, fssCond(airmet)},
            {"mtnobscn", "AIRMET — Mountain Obscuration", G::adverse, true, fssCond(airmet)},
            {"icing", "AIRMET — Icing", G::adverse, true, fssCond(airmet)},
            {"turbolo", "AIRMET — Turbulence (Low)", G::adverse, true, fssCond(airmet)},
            {"turbohigh", "AIRMET — Turbulence (High)", G::adverse, true, fssCond(airmet)},
            {"windsgt30", "AIRMET — Surface Winds >30 kt", G::adverse, true, fssCond(airmet)},
            {"llws", "AIRMET — Low-Level Wind Shear", G::adverse, true, fssCond(airmet)},
            {"uua", "Urgent PIREPs", G::adverse, true, fssCond(QStringLiteral("urgentPilotReportList"))},
            {"cwa", "Center Weather Advisories", G::adverse, true, fssCond(QStringLiteral("centerWeatherAdvisoryList"))},
            {"sevwx", "Severe Weather", G::adverse, true, fssCond(QStringLiteral("severeWeatherList"))},
            {"synopsisSurfaceAnalysis", "Synopsis & Surface Analysis", G::synopsis, false, FssWeatherProducts::synopsis},
            {"metar", "Current Weather", G::current, false, FssWeatherProducts::metars},
            {"pirep", "PIREPs", G::current, false, fssCond(QStringLiteral("pirep"))},
            {"taf", "Terminal Forecasts", G::forecast, false, FssWeatherProducts::tafs},
            {"convectiveOutlook", "Convective Outlook", G::forecast, false, FssWeatherProducts::outlook},
            {"fb", "Winds & Temps Aloft", G::winds, false, FssWeatherProducts::winds},
            {"ntmdep", "Departure", G::notams, false, fssNotamSections(section, record)},
            {"ntmdest", "Destination", G::notams, false, fssNotamSections(section, record)},
            {"ntmaltn1", "Alternate 1", G::notams, false, fssNotamSections(section, record)},
            {"ntmaltn2", "Alternate 2", G::notams, false, fssNotamSections(section, record)},
            {"ntmrwytwyapronadfdc", "Runway, Taxiway & Apron", G::notams, false, fssNotamList(QStringLiteral("rwyTwyApronAdFdcNotam"))},
            {"ntmgenfdc", "General FDC", G::notams, false, fssNotamSections(QStringLiteral("generalFdcNotam"), record)},
            {"ntmnav", "Navigation", G::notams, false, fssNotamList(QStringLiteral("navigationNotam"))},
            {"ntmcom", "Communications", G::notams, false, fssNotamList(QStringLiteral("communicationNotam"))},
            {"ntmsvc", "Services", G::notams, false, fssNotamList(QStringLiteral("serviceNotam"))},
            {"ntmobst", "Obstacles", G::notams, false, fssNotamList(QStringLiteral("obstructionNotam"))},
            {"ntmairspace", "Airspace", G::notams, false, fssNotamList(QStringLiteral("airspaceNotam"))},
            {"ntmsua", "Special Use Airspace", G::notams, false,
             fssNotamSections(QStringLiteral("specialUseAirspaceNotamGroup"), QStringLiteral("specialUseAirspaceNotam"))},
            {"uoa", "UAS Operating Areas", G::notams, false, fssCond(QStringLiteral("uasOperatingAreaList"))},
            {"ntmmil", "Military", G::notams, false, fssNotamList(QStringLiteral("militaryNotam"))},
            {"ntmintl", "International", G::notams, false, fssNotamSections(QStringLiteral("internationalNotam"), record)},
            {"ntmother", "Other", G::notams, false, fssNotamList(QStringLiteral("otherNotam"))},
            {"ntmuncategorized", "Uncategorized", G::notams, false, fssNotamList(QStringLiteral("uncategorized"))},
            {"flowControl", "ATC Delays", G::atcDelays, false, FssWeatherProducts::flowControl},
        };
    }();
    return table;
}

} // namespace

bool FssSection::hasReview() const
{
    for (const FssItem& item : items) {
        if (item.isReview()) {
            return true;
        }
    }
    return false;
}

std::optional<QString> FssBriefing::clean(const QString& text)
{
    static const QRegularExpression br(QStringLiteral("<br\\s*/?>"));
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    static const QRegularExpression reference(QStringLiteral("&#(\\d+);"));
    // Control characters sent as they are (a NUL inside a JSON string) go before anything else.
    QString out = OutputText::clean(text);
    if (out.contains(QLatin1Char('<'))) {
        out.replace(br, QStringLiteral("\n"));
        out.replace(tag, QString());
    }
    if (out.contains(QLatin1String("&#"))) {
        QString replaced;
        replaced.reserve(out.size());
        qsizetype last = 0;
        QRegularExpressionMatchIterator it = reference.globalMatch(out);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            replaced += QStringView(out).mid(last, m.capturedStart() - last);
            bool ok = false;
            const qulonglong code = m.captured(1).toULongLong(&ok);
            // A code that is no character (too large, a lone surrogate) or a control one (a NUL
            // would cut the text short wherever it is shown or stored) becomes the replacement
            // character rather than stop the parse; tab and line ends stay.
            const bool control = code < 0x20 ? (code != '\t' && code != '\n' && code != '\r') : (code >= 0x7F && code <= 0x9F);
            if (ok && !control && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t c = static_cast<char32_t>(code);
                replaced += QString::fromUcs4(&c, 1);
            } else {
                replaced += QChar(QChar::ReplacementCharacter);
            }
            last = m.capturedEnd();
        }
        replaced += QStringView(out).mid(last);
        out = replaced;
    }
    if (out.contains(QLatin1Char('&'))) {
        out.replace(QLatin1String("&amp;"), QLatin1String("&"));
        out.replace(QLatin1String("&lt;"), QLatin1String("<"));
        out.replace(QLatin1String("&gt;"), QLatin1String(">"));
        out.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    }
    out = out.trimmed();
    if (out.isEmpty()) {
        return std::nullopt;
    }
    return out;
}

int FssBriefing::categoryRank(const QString& condition)
{
    const QString upper = condition.toUpper();
    if (upper == QLatin1String("LIFR")) {
        return 3;
    }
    if (upper == QLatin1String("IFR")) {
        return 2;
    }
    if (upper == QLatin1String("MVFR")) {
        return 1;
    }
    return 0;
}

FssBriefing FssBriefing::fromResponse(const QJsonObject& response, const QDateTime& now)
{
    FssBriefing briefing;
    briefing.now = now.toUTC();
    const QJsonValue root = response.value(QLatin1String("ngbweatherBriefing"));
    if (!root.isObject()) {
        return briefing;
    }
    const QJsonObject categories = root.toObject();
    for (const FssCategory& category : fssCategories()) {
        const QJsonValue value = categories.value(QLatin1String(category.key));
        std::vector<FssItem> items;
        if (value.isObject()) {
            items = category.extract(value.toObject());
        }
        if (items.empty() && !category.alwaysShow) {
            continue;
        }
        briefing.sections.push_back(FssSection{QString::fromUtf8(category.key), QString::fromUtf8(category.title), category.group,
                                               category.alwaysShow, std::move(items)});
    }
    return briefing;
}

std::vector<const FssSection*> FssBriefing::group(FssGroup group) const
{
    std::vector<const FssSection*> out;
    for (const FssSection& section : sections) {
        if (section.group == group) {
            out.push_back(&section);
        }
    }
    return out;
}

FssBriefingDigest FssBriefing::digest() const
{
    FssBriefingDigest digest;
    for (const FssSection& section : sections) {
        if (section.alwaysShow) {
            digest.adverseCount += static_cast<int>(section.items.size());
            for (const FssItem& item : section.items) {
                const bool hasSummary = item.summary && !item.summary->isEmpty();
                if (!hasSummary) {
                    continue;
                }
                if (item.isReview()) {
                    digest.headline = item.summary;
                    break;
                }
                if (!digest.headline) {
                    digest.headline = item.summary;
                }
            }
        }
        if (section.key == QLatin1String("metar")) {
            for (const FssItem& item : section.items) {
                if (!item.label || !item.condition) {
                    continue;
                }
                auto it = std::find_if(digest.categories.begin(), digest.categories.end(),
                                       [&](const QPair<QString, QString>& entry) { return entry.first == *item.label; });
                if (it == digest.categories.end()) {
                    digest.categories.append({*item.label, *item.condition});
                } else if (categoryRank(*item.condition) > categoryRank(it->second)) {
                    it->second = *item.condition;
                }
            }
        }
        if (section.group == FssGroup::notams) {
            digest.notamCount += static_cast<int>(section.items.size());
        }
    }
    return digest;
}

} // namespace qm
