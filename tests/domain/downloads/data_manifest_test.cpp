/*
 * Covers the documents that describe downloadable data: the data and chart manifests, the list of
 * available versions and the stored record of installed data, along with the check on names used
 * in paths. Fixed documents pin the dates, defaults and order of preference first. Mutated
 * documents then go through the parsers, which may refuse them only with JsonFormatError. Times
 * are passed in by the tests, so no result depends on the current date.
 */
#include "core/utils/path_component.h"
#include "domain/downloads/available_versions_info.h"
#include "domain/downloads/chart_manifest.h"
#include "domain/downloads/data_manifest.h"
#include "domain/downloads/installed_data.h"
#include "domain/common/lenient_json.h"

#include "support/mutator.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace qm {
namespace {

// Broken JSON comes out as an empty object, so the parsers see missing fields, not a syntax error.
QJsonObject jsonObject(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

TEST(DataManifestTest, ReadsDatesBaseAndAviationEntryByTheirRules)
{
    // The dates carry both an offset and a closing Z, and have to be read as UTC all the same.
    const DataManifest m = DataManifest::fromJson(
        jsonObject(R"({"version":"2501","generated":"2025-01-10T06:30:00+00:00Z","effective_date":"2025-01-23T09:00:00+00:00Z",)"
                   R"("expiration_date":"2025-02-20T09:00:00-00:00Z",)"
                   R"("files":{"aviation":{"filename":"aviation.db.gz","size_bytes":1234,"sha256":"ABC"}}})"),
        QStringLiteral("https://host/quillmarsh-data/aviation-data"));
    EXPECT_EQ(m.effectiveDate, QDateTime(QDate(2025, 1, 23), QTime(9, 0), Qt::UTC));
    // QDateTime equality compares instants, so a local time for the same moment would pass the
    // line above; the time spec is checked separately.
    EXPECT_EQ(m.effectiveDate.timeSpec(), Qt::UTC);
    // Without a "download_base_url", the base is the second argument followed by "/data-v" and the
    // version.
    EXPECT_EQ(m.downloadBaseUrl, QStringLiteral("https://host/quillmarsh-data/aviation-data/data-v2501"));
    ASSERT_TRUE(m.aviationDatabase().has_value());
    EXPECT_EQ(m.aviationDatabase()->filename, QStringLiteral("aviation.db.gz"));
    EXPECT_EQ(m.getDownloadUrl(m.aviationDatabase()->filename),
              QStringLiteral("https://host/quillmarsh-data/aviation-data/data-v2501/aviation.db.gz"));
    EXPECT_FALSE(m.isPrerelease);
    // Both ends are exclusive: the manifest is not valid at the effective instant, is valid one
    // second later, and is no longer valid at the expiration instant.
    EXPECT_FALSE(m.isValid(m.effectiveDate));
    EXPECT_TRUE(m.isValid(m.effectiveDate.addSecs(1)));
    EXPECT_FALSE(m.isValid(m.expirationDate));

    const DataManifest both = DataManifest::fromJson(
        jsonObject(R"({"version":"1","generated":"2025-01-10T06:30:00Z","effective_date":"2025-01-23T09:00:00Z",)"
                   R"("expiration_date":"2025-02-20T09:00:00Z","download_base_url":"https://cdn/x/",)"
                   R"("files":{"aviation":{"filename":"a","size_bytes":1,"sha256":"1"},)"
                   R"("aviation_database":{"filename":"b","size_bytes":2,"sha256":"2"}}})"),
        QString());
    // When both file keys are present, "aviation_database" wins over "aviation".
    EXPECT_EQ(both.aviationDatabase()->filename, QStringLiteral("b"));
    // A base given in the document is used as it stands and a slash is added, so a base that ends
    // in a slash gives two.
    EXPECT_EQ(both.getDownloadUrl(QStringLiteral("b")), QStringLiteral("https://cdn/x//b"));
}

TEST(DataManifestTest, RefusesManifestsMissingRequiredValues)
{
    // In order: no version, no generated time, an unreadable generated time, and a file entry
    // without its size.
    const char* broken[] = {
        R"({"generated":"2025-01-10T06:30:00Z","effective_date":"2025-01-23T09:00:00Z","expiration_date":"2025-02-20T09:00:00Z"})",
        R"({"version":"1","effective_date":"2025-01-23T09:00:00Z","expiration_date":"2025-02-20T09:00:00Z"})",
        R"({"version":"1","generated":"x","effective_date":"2025-01-23T09:00:00Z","expiration_date":"2025-02-20T09:00:00Z"})",
        R"({"version":"1","generated":"2025-01-10T06:30:00Z","effective_date":"2025-01-23T09:00:00Z","expiration_date":"2025-02-20T09:00:00Z","files":{"a":{"filename":"a","sha256":"1"}}})",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        EXPECT_THROW(DataManifest::fromJson(jsonObject(text), QString()), JsonFormatError);
    }
    // A chart manifest is accepted without an expiration date and without charts; its lookups then
    // come back empty.
    const ChartManifest charts = ChartManifest::fromJson(
        jsonObject(R"({"version":"4","generated":"2025-01-10T06:30:00Z","effective_date":"2025-01-23T09:00:00Z"})"));
    EXPECT_TRUE(charts.charts.empty());
    EXPECT_FALSE(charts.vfrSectionals() || charts.ifrLow() || charts.ifrHigh());
}

TEST(DataManifestTest, VersionsListDefaultsAndPrereleases)
{
    const QDateTime now(QDate(2025, 1, 22), QTime(12, 0), Qt::UTC);
    const AvailableVersionsInfo info = AvailableVersionsInfo::fromJson(jsonObject(
        R"({"versions":[{"version":"2501","effective_date":"2024-12-26T09:00:00Z","expiration_date":"2025-01-23T09:00:00Z","is_current":true},)"
        R"({"version":"2413","effective_date":"2024-11-28T09:00:00Z","expiration_date":"2024-12-26T09:00:00Z"},)"
        R"({"version":"2502","effective_date":"2025-01-24T11:00:00Z","expiration_date":"2025-02-20T09:00:00Z"},)"
        R"({"version":"2503","effective_date":"2025-02-20T09:00:00Z","expiration_date":"2025-03-20T09:00:00Z"}]})"));
    EXPECT_EQ(info.latest, QString());
    std::vector<QString> pre;
    // The entries carry no prerelease flag, so the dates decide: those that take effect after the
    // given time are returned, in document order.
    for (const VersionSummary& v : info.prereleaseVersions(now)) {
        pre.push_back(v.version);
    }
    EXPECT_EQ(pre, (std::vector<QString>{"2502", "2503"}));
    // Whole days only: 47 hours is one full day and 23 hours, which counts as 1 and is not rounded
    // up to 2.
    EXPECT_EQ(info.versions[2].daysUntilEffective(now), 1); // 47 hours
    // At the exact expiration instant a version does not count as expired yet, although a
    // manifest's isValid is already false at its own expiration.
    EXPECT_FALSE(info.versions[0].isExpired(info.versions[0].expirationDate));
}

TEST(PathComponentTest, OnlyPlainNamesPass)
{
    struct Case {
        QString name;
        bool plain;
    };
    // A name has to be a single path component: both kinds of slash, a colon, the two dot names
    // and the empty name are refused. Dots inside a name are fine, as in "CA_plates.zip".
    const Case cases[] = {
        {QStringLiteral("vfr_sectionals.mbtiles"), true}, {QStringLiteral("v2501"), true}, {QStringLiteral("CA_plates.zip"), true},
        {QStringLiteral("../x.mbtiles"), false},          {QStringLiteral("a/b"), false},  {QStringLiteral(".."), false},
        {QStringLiteral("."), false},                     {QStringLiteral("v../../v"), false}, {QStringLiteral("a\\b"), false},
        {QString(), false},                               {QStringLiteral("c:x"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isPlainPathComponent(c.name), c.plain) << c.name.toStdString();
    }
    // The throwing form is for callers that need a plain name to go on; the second argument says
    // what the name was for.
    EXPECT_THROW(requirePlainPathComponent(QStringLiteral(".."), QStringLiteral("file name")), UnsafePathError);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// Seeded mutations of a manifest and of a stored record: a parser either refuses with its own
// error or accepts, and an accepted record survives being written and read back.
TEST(DownloadRecordsMutationTest, MutatedInputsAreRefusedOrKeepTheirPromises)
{
    const QByteArray manifest =
        R"({"version":"2501","cycle_id":"c","generated":"2025-01-10T06:30:00+00:00Z","effective_date":"2025-01-23T09:00:00Z",)"
        R"("expiration_date":"2025-02-20T09:00:00Z","is_prerelease":true,"files":{"aviation":{"filename":"a.gz","size_bytes":12,"sha256":"ab"}}})";
    // A record with an active version filled in gives the mutations dates, a status and a path to
    // damage, which an empty record would not.
    InstalledData data;
    data.aviationDataVersion = QStringLiteral("2501");
    data.activeAviationData = InstalledDataVersion{QStringLiteral("2501"), QStringLiteral("c"), QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC),
                                                   QDateTime(QDate(2025, 2, 1), QTime(0, 0), Qt::UTC),
                                                   QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC), DataVersionStatus::active, QStringLiteral("/x")};
    const QByteArray record = data.toJsonText().toUtf8();
    test::Mutator mutator(30);
    for (int i = 0; i < 400; ++i) {
        // Even rounds mutate the manifest and odd rounds the stored record, 200 of each. Whatever
        // comes out goes to all three parsers, so they also meet documents meant for another.
        const QByteArray bytes = mutator.mutate(i % 2 == 0 ? manifest : record);
        const QJsonObject object = QJsonDocument::fromJson(bytes).object();
        // Separate try blocks let the later parsers run after an earlier one refuses. Only
        // JsonFormatError is caught, so another exception type leaves the test body and fails it.
        try {
            DataManifest::fromJson(object, QStringLiteral("https://host")).aviationDatabase();
        } catch (const JsonFormatError&) {
        }
        try {
            ChartManifest::fromJson(object);
        } catch (const JsonFormatError&) {
        }
        try {
            const InstalledData read = InstalledData::fromJsonText(QString::fromUtf8(bytes));
            // The accepted value is compared with its own second reading, not with the input,
            // because a lenient read may drop or replace damaged parts.
            EXPECT_EQ(InstalledData::fromJsonText(read.toJsonText()), read);
        } catch (const JsonFormatError&) {
        }
    }
}

} // namespace
} // namespace qm
