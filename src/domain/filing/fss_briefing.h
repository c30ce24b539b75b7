#pragma once

#include "domain/common/enum_names.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace qm {

// The display groups of a flight-service briefing, in display order.
enum class FssGroup { adverse, synopsis, current, forecast, winds, notams, atcDelays };

template <>
struct EnumNames<FssGroup> {
    static constexpr std::string_view type = "FssGroup";
    static constexpr std::array<std::string_view, 7> members = {"adverse", "synopsis", "current", "forecast", "winds", "notams", "atcDelays"};
    static constexpr std::array<std::string_view, 7> labels = {"Adverse Conditions", "Synopsis", "Current Conditions", "Forecast",
                                                               "Winds & Temps Aloft", "NOTAMs", "ATC Delays"};
};

// One entry of a briefing section. Items made by the parser always have a text.
struct FssItem {
    std::optional<QString> label;
    std::optional<QString> text;
    std::optional<QString> fullText;
    std::optional<QString> condition;
    // Absent or "REVIEW".
    std::optional<QString> tag;
    std::optional<QString> summary;
    std::optional<QString> notamNumber;
    std::optional<QString> location;

    bool isReview() const { return tag && *tag == QLatin1String("REVIEW"); }
    bool operator==(const FssItem&) const = default;
};

struct FssSection {
    QString key;
    QString title;
    FssGroup group = FssGroup::adverse;
    bool alwaysShow = false;
    std::vector<FssItem> items;

    bool hasReview() const;
    bool operator==(const FssSection&) const = default;
};

struct FssBriefingDigest {
    int adverseCount = 0;
    std::optional<QString> headline;
    // METAR section heading to its worst flight category, in first-seen order.
    QList<QPair<QString, QString>> categories;
    int notamCount = 0;
};

// The flight service's route briefing turned into ordered sections of short, cleaned items. A pure
// function of the decoded answer: no I/O, and no input makes it fail.
struct FssBriefing {
    std::vector<FssSection> sections;
    QDateTime now;

    // "now" is the retrieval time (UTC).
    static FssBriefing fromResponse(const QJsonObject& response, const QDateTime& now);
    std::vector<const FssSection*> group(FssGroup group) const;
    // Worked out afresh on every call, in one pass.
    FssBriefingDigest digest() const;

    // The text steps every product text goes through: BR tags to line breaks, tags removed,
    // numeric references and the four named entities replaced one after another, trimmed.
    static std::optional<QString> clean(const QString& text);
    // "LIFR" 3, "IFR" 2, "MVFR" 1, anything else 0 (any case).
    static int categoryRank(const QString& condition);
    // The number of categories read (always-shown ones first).
    static constexpr int kCategoryCount = 38;
    static constexpr int kAdverseCount = 14;
};

} // namespace qm
