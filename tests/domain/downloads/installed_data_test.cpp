/*
 * Checks the JSON form and the date rules of the record of installed and pending data sets. Two
 * tests go through toJsonText and fromJsonText: key order and nulls on writing, then which input
 * makes reading throw and which falls back to a default. The other two cover copyWith and the
 * rules for when a downloaded version may be used. The tests share cycleVersion for filled-in
 * versions but no data, so their order does not matter.
 */
#include "domain/downloads/installed_data.h"

#include "domain/common/lenient_json.h"
#include "support/time_zone_override.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QRegularExpression>

namespace qm {
namespace {

// Everything but the version and status is fixed or derived from the version: "2502" yields cycle
// id "c2502" and path "/data/v2502", which the text checks below spell out literally.
InstalledDataVersion cycleVersion(const QString& version, DataVersionStatus status)
{
    return InstalledDataVersion{version, QStringLiteral("c") + version,
                                QDateTime(QDate(2025, 1, 23), QTime(9, 0), Qt::UTC), QDateTime(QDate(2025, 2, 20), QTime(9, 0), Qt::UTC),
                                QDateTime(QDate(2025, 1, 10), QTime(12, 30), Qt::UTC), status, QStringLiteral("/data/v") + version};
}

// Scans the raw text because QJsonObject sorts its keys, so parsing would hide the order in which
// they were written. It expects compact output, closed strings and no escaped quotes inside them.
QStringList topLevelKeys(const QString& text)
{
    // Keys of the outer object only: those directly after "{" or "," at depth one.
    QStringList keys;
    int depth = 0;
    static const QRegularExpression keyPattern(QStringLiteral("^\"([a-z_]+)\":"));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            const auto match = keyPattern.match(QStringView(text).mid(i));
            // Depth is tested first: at depth one a brace has already been passed, so i - 1 is a
            // valid index.
            if (depth == 1 && match.hasMatch() && (text[i - 1] == u'{' || text[i - 1] == u',')) {
                keys.append(match.captured(1));
            }
            // Jumps to the closing quote, so braces inside a string value cannot change the depth
            // and that quote is not taken for an opening one.
            i = text.indexOf(u'"', i + 1);
        } else if (c == u'{') {
            ++depth;
        } else if (c == u'}') {
            --depth;
        }
    }
    return keys;
}

TEST(InstalledDataTest, WritesAllKeysInOrderWithNullsAndReadsItBack)
{
    InstalledData data;
    data.aviationDataVersion = QStringLiteral("2501");
    data.aviationDataInstalled = QDateTime(QDate(2025, 1, 12), QTime(8, 15));
    data.pendingAviationData = cycleVersion(QStringLiteral("2502"), DataVersionStatus::downloaded);
    data.activeFboData = cycleVersion(QStringLiteral("7"), DataVersionStatus::active);
    // Kept although nothing sets it: a record of another build must survive.
    data.pendingIfrHighCharts = cycleVersion(QStringLiteral("9"), DataVersionStatus::expired);

    const QString text = data.toJsonText();
    // Unset members must appear as well: four version and installed pairs, then seven active and
    // pending pairs, 22 keys in all.
    EXPECT_EQ(topLevelKeys(text),
              (QStringList{"aviation_data_version", "aviation_data_installed", "vfr_charts_version", "vfr_charts_installed",
                           "ifr_low_charts_version", "ifr_low_charts_installed", "ifr_high_charts_version",
                           "ifr_high_charts_installed", "active_aviation_data", "pending_aviation_data", "active_vfr_charts",
                           "pending_vfr_charts", "active_ifr_low_charts", "pending_ifr_low_charts", "active_ifr_high_charts",
                           "pending_ifr_high_charts", "active_terrain_data", "pending_terrain_data", "active_fbo_data",
                           "pending_fbo_data", "active_registry_data", "pending_registry_data"}));
    EXPECT_TRUE(text.contains(QStringLiteral("\"vfr_charts_version\":null")));
    EXPECT_TRUE(text.contains(QStringLiteral("{\"version\":\"2502\",\"cycle_id\":\"c2502\",\"effective_date\":")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"status\":\"downloaded\",\"file_path\":\"/data/v2502\"}")));
    EXPECT_EQ(InstalledData::fromJsonText(text), data);
    EXPECT_EQ(InstalledData::fromJsonText(InstalledData{}.toJsonText()), InstalledData{});
}

TEST(InstalledDataTest, ReadingFailsWholeOrFallsBackPerRule)
{
    const QString version = QStringLiteral(
        R"({"version":"2501","cycle_id":"x","effective_date":"2025-01-23T09:00:00Z","expiration_date":"2025-02-20T09:00:00Z",)"
        R"("downloaded_at":"2025-01-10T12:00:00Z","status":"%1","file_path":"/a"})");
    struct Case {
        QString text;
        bool readable;
        DataVersionStatus status;
    };
    // An unknown status such as "retired" is read as pending, while a missing cycle_id, a number
    // in place of a version string or an unreadable date makes the whole read throw. The status in
    // the unreadable rows is a filler that the loop does not look at.
    const Case cases[] = {
        {QStringLiteral(R"({"active_aviation_data":%1})").arg(version.arg(QStringLiteral("active"))), true, DataVersionStatus::active},
        {QStringLiteral(R"({"active_aviation_data":%1})").arg(version.arg(QStringLiteral("retired"))), true, DataVersionStatus::pending},
        {QStringLiteral(R"({"active_aviation_data":%1})").arg(QString(version).replace(QStringLiteral("\"cycle_id\":\"x\","), QString()).arg(QStringLiteral("active"))), false, {}},
        {QStringLiteral(R"({"aviation_data_version":2501})"), false, {}},
        {QStringLiteral(R"({"aviation_data_installed":"yesterday"})"), false, {}},
        {QStringLiteral("not json"), false, {}},
        {QStringLiteral("[1]"), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        if (!c.readable) {
            EXPECT_THROW(InstalledData::fromJsonText(c.text), JsonFormatError);
            continue;
        }
        const InstalledData read = InstalledData::fromJsonText(c.text);
        ASSERT_TRUE(read.activeAviationData.has_value());
        EXPECT_EQ(read.activeAviationData->status, c.status);
    }
}

TEST(InstalledDataTest, CopyWithKeepsOmittedValuesAndClearsPendingOnRequest)
{
    InstalledData data;
    data.aviationDataVersion = QStringLiteral("2412");
    data.pendingAviationData = cycleVersion(QStringLiteral("2501"), DataVersionStatus::downloaded);
    InstalledData::Changes changes;
    changes.activeAviationData = cycleVersion(QStringLiteral("2501"), DataVersionStatus::active);
    changes.pendingAviationData = cycleVersion(QStringLiteral("2502"), DataVersionStatus::downloaded);
    // The flag wins over the new pending version 2502 given in the same changes, so the copy ends
    // up with no pending version at all.
    changes.clearPendingAviationData = true;
    const InstalledData copy = data.copyWith(changes);
    EXPECT_EQ(copy.aviationDataVersion, QStringLiteral("2412"));
    EXPECT_EQ(copy.activeAviationData, changes.activeAviationData);
    EXPECT_FALSE(copy.pendingAviationData.has_value());
}

TEST(InstalledDataTest, EffectiveOnItsCalendarDayAndDaysTruncate)
{
    // The local calendar day of now is compared with the effective date's own day.
    const test::TimeZoneOverride zone("UTC");
    // From 01:00 on the 22nd, 5 hours on is 06:00 the same day, 23 hours on is midnight starting
    // the 23rd, and 47 hours on is midnight starting the 24th, which is 1 day because 47 / 24 is
    // truncated.
    const QDateTime now(QDate(2025, 1, 22), QTime(1, 0), Qt::UTC);
    struct Case {
        QDateTime effective;
        bool effectiveNow;
        qint64 days;
    };
    const Case cases[] = {
        {now.addSecs(47 * 3600), false, 1},          // more than a day ahead: 1 day
        {now.addSecs(5 * 3600), true, 0},            // later the same day: already usable
        {now.addSecs(23 * 3600), false, 0},          // tomorrow, less than a day ahead
        {now.addSecs(-3600), true, 0},
        {now, true, 0},
    };
    for (const Case& c : cases) {
        InstalledDataVersion v = cycleVersion(QStringLiteral("2501"), DataVersionStatus::downloaded);
        v.effectiveDate = c.effective;
        SCOPED_TRACE(c.effective.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(v.isEffective(now), c.effectiveNow);
        // Zero days does not imply effective: the 23-hour row gives 0 days and is still not
        // effective.
        EXPECT_EQ(v.daysUntilEffective(now), c.days);
    }
    InstalledData data;
    EXPECT_FALSE(data.hasPendingDataReadyForActivation(now));
    data.pendingTerrainData = cycleVersion(QStringLiteral("1.0"), DataVersionStatus::downloaded);
    // A minute before now falls on the same calendar day, so this version is ready; a pending
    // terrain version alone is enough.
    data.pendingTerrainData->effectiveDate = now.addSecs(-60);
    EXPECT_TRUE(data.hasPendingDataReadyForActivation(now));
}

} // namespace
} // namespace qm
