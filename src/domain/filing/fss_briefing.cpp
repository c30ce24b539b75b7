#include "domain/filing/fss_briefing.h"

#include "core/utils/output_text.h"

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
using FssText = std::optional<QString>;

// The ordinary text of a member: none when absent or null; numbers by their JSON text.
FssText fssTextOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) {
            return QString::number(static_cast<qint64>(d));
        }
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

FssText fssPairText(const QJsonValue& value)
{
    if (value.isString()) {
        return FssBriefing::clean(value.toString());
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (const char* key : {"plainText", "encodedText"}) {
            const QJsonValue member = object.value(QLatin1String(key));
            if (member.isString() && !member.toString().trimmed().isEmpty()) {
                return FssBriefing::clean(member.toString());
            }
        }
    }
    return std::nullopt;
}

QString fssLeadLine(const QString& text)
{
    const qsizetype cut = text.indexOf(QLatin1Char('\n'));
    QString line = (cut < 0 ? text : text.left(cut)).trimmed();
    if (line.size() > 140) {
        line = line.left(140) + QStringLiteral("…");
    }
    return line;
}

struct FssSummarisation {
    FssText tag;
    FssText summary;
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

QJsonArray fssList(const QJsonObject& object, const QString& name)
{
    const QJsonValue value = object.value(name);
    return value.isArray() ? value.toArray() : QJsonArray();
}

FssExtract fssCond(QString listName)
{
    return [listName](const QJsonObject& category) {
        std::vector<FssItem> items;
        for (const QJsonValue& element : fssList(category, listName)) {
            if (!element.isObject()) {
                continue;
            }
            const QJsonObject record = element.toObject();
            const FssText text = fssPairText(record.value(QLatin1String("text")));
            if (!text) {
                continue;
            }
            const FssSummarisation s = fssSummarisation(record);
            FssItem item;
            item.text = s.summary ? *s.summary : fssLeadLine(*text);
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
        FssText text = fssPairText(record.value(QLatin1String("notamTextPlainText")));
        if (!text) {
            text = fssPairText(record.value(QLatin1String("plainText")));
        }
        if (!text) {
            text = fssPairText(element);
        }
        if (!text) {
            text = fssPairText(record.value(QLatin1String("notamTextEncoded")));
        }
        if (!text) {
            continue;
        }
        FssItem item;
        item.text = text;
        item.notamNumber = fssTextOf(record.value(QLatin1String("notamNumber")));
        const QJsonValue plainLocation = record.value(QLatin1String("notamLocationPlainText"));
        item.location = plainLocation.isUndefined() || plainLocation.isNull() ? fssTextOf(record.value(QLatin1String("notamLocation")))
                                                                             : fssTextOf(plainLocation);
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
        for (const QJsonValue& element : fssList(category, listName)) {
            if (!element.isObject()) {
                continue;
            }
            const QJsonObject section = element.toObject();
            FssText heading;
            for (const char* key : {"sectionHeading", "category", "location"}) {
                const QJsonValue v = section.value(QLatin1String(key));
                if (!v.isUndefined() && !v.isNull()) {
                    heading = fssTextOf(v);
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
    for (const QJsonValue& element : fssList(category, QStringLiteral("closedUnsafeNotam"))) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject facility = element.toObject();
        const FssText place = fssTextOf(facility.value(QLatin1String("location")));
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

std::vector<FssItem> fssSynopsis(const QJsonObject& category)
{
    std::vector<FssItem> items;
    for (const QJsonValue& element : fssList(category, QStringLiteral("synopsisSurfaceAnalysisList"))) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject o = element.toObject();
        FssText text = fssPairText(o.value(QLatin1String("textInfo")));
        if (!text) {
            text = fssPairText(o.value(QLatin1String("text")));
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

std::vector<FssItem> fssMetars(const QJsonObject& category)
{
    std::vector<FssItem> items;
    for (const QJsonValue& element : fssList(category, QStringLiteral("metarSection"))) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject section = element.toObject();
        const FssText heading = fssTextOf(section.value(QLatin1String("sectionHeading")));
        for (const QJsonValue& entryValue : fssList(section, QStringLiteral("metars"))) {
            if (!entryValue.isObject()) {
                continue;
            }
            const QJsonObject entry = entryValue.toObject();
            const QJsonValue current = entry.value(QLatin1String("currentMetar"));
            if (!current.isObject()) {
                continue;
            }
            FssText text = fssPairText(current.toObject().value(QLatin1String("text")));
            if (!text) {
                text = fssPairText(current);
            }
            if (!text) {
                continue;
            }
            FssItem item;
            item.label = heading;
            item.text = fssLeadLine(*text);
            item.fullText = text;
            item.condition = fssTextOf(current.toObject().value(QLatin1String("condition")));
            item.location = fssTextOf(entry.value(QLatin1String("airportId")));
            items.push_back(std::move(item));
        }
    }
    return items;
}

std::vector<FssItem> fssTafs(const QJsonObject& category)
{
    std::vector<FssItem> items;
    for (const QJsonValue& element : fssList(category, QStringLiteral("terminalAreaForecast"))) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject taf = element.toObject();
        QStringList texts;
        QSet<QString> seen;
        for (const QJsonValue& data : fssList(taf, QStringLiteral("tafData"))) {
            if (!data.isObject()) {
                continue;
            }
            const FssText text = fssPairText(data.toObject().value(QLatin1String("text")));
            if (text && !seen.contains(*text)) {
                seen.insert(*text);
                texts.append(*text);
            }
        }
        if (texts.isEmpty()) {
            continue;
        }
        FssItem item;
        item.text = fssLeadLine(texts.first());
        item.fullText = texts.join(QLatin1Char('\n'));
        const QJsonValue passing = taf.value(QLatin1String("passingCondition"));
        if (passing.isObject()) {
            item.condition = fssTextOf(passing.toObject().value(QLatin1String("timeCondition")));
        }
        item.location = fssTextOf(taf.value(QLatin1String("icaoLocation")));
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<FssItem> fssOutlook(const QJsonObject& category)
{
    static const std::array<std::pair<const char*, const char*>, 3> days = {
        {{"dayOneList", "Day 1"}, {"dayTwoList", "Day 2"}, {"dayThreeList", "Day 3"}}};
    std::vector<FssItem> items;
    for (const auto& [member, label] : days) {
        for (const QJsonValue& element : fssList(category, QLatin1String(member))) {
            const FssText text = fssPairText(element);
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

std::vector<FssItem> fssWinds(const QJsonObject& category)
{
    std::vector<FssItem> items;
    for (const QJsonValue& element : fssList(category, QStringLiteral("windsAloft"))) {
        if (!element.isObject()) {
            continue;
        }
        const QJsonObject winds = element.toObject();
        for (const QJsonValue& dataValue : fssList(winds, QStringLiteral("windsAloftData"))) {
            if (!dataValue.isObject()) {
                continue;
            }
            const QJsonObject data = dataValue.toObject();
            QStringList parts;
            for (const QJsonValue& rowValue : fssList(data, QStringLiteral("windData"))) {
                if (!rowValue.isObject()) {
                    continue;
                }
                const QJsonObject row = rowValue.toObject();
                const FssText altitude = fssTextOf(row.value(QLatin1String("altitude")));
                const FssText wind = fssTextOf(row.value(QLatin1String("directionSpeedTemp")));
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
            item.label = position.isUndefined() || position.isNull() ? fssTextOf(winds.value(QLatin1String("effectiveDayTime")))
                                                                    : fssTextOf(position);
            item.text = joined;
            items.push_back(std::move(item));
        }
    }
    return items;
}

std::vector<FssItem> fssFlowControl(const QJsonObject& category)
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
        for (const QJsonValue& element : fssList(category, QLatin1String(member))) {
            FssText text = fssPairText(element);
            if (!text && element.isObject()) {
                text = fssPairText(element.toObject().value(QLatin1String("text")));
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
            {"synopsisSurfaceAnalysis", "Synopsis & Surface Analysis", G::synopsis, false, fssSynopsis},
            {"metar", "Current Weather", G::current, false, fssMetars},
            {"pirep", "PIREPs", G::current, false, fssCond(QStringLiteral("pirep"))},
            {"taf", "Terminal Forecasts", G::forecast, false, fssTafs},
            {"convectiveOutlook", "Convective Outlook", G::forecast, false, fssOutlook},
            {"fb", "Winds & Temps Aloft", G::winds, false, fssWinds},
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
            {"flowControl", "ATC Delays", G::atcDelays, false, fssFlowControl},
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
