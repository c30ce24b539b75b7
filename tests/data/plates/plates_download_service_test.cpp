/*
 * Installs a state's zip of plates into a temporary folder and checks the files, index rows,
 * georeferences and progress reports that result. The fixture starts a local HTTP server for the
 * georeference file and builds the service on it, together with a second data source over the same
 * folder that reads back what the service wrote. The manifest and the zip are made in the test, so
 * the digest can be right or wrong as a case needs. The last report of an installation carries its
 * outcome, either completion or an error text. Bundle names, download addresses and size texts are
 * checked without installing anything.
 */
#include "data/plates/plates_download_service.h"

#include "data/plates/plates_local_data_source_impl.h"
#include "support/fake_http_server.h"
#include "support/gzip_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace qm {
namespace {

// Milliseconds since the epoch. A fixed instant keeps the service's clock independent of the day
// on which the tests run.
constexpr qint64 kPlatesTestNowMs = 1'737'507'600'000;

// Writes the entries in the given order, with their names unchanged even when they contain "..",
// and returns the finished archive's bytes so that the caller can compute its digest.
QByteArray platesZipOf(const QString& path, const std::vector<std::pair<QString, QByteArray>>& entries)
{
    {
        QuaZip zip(path);
        zip.open(QuaZip::mdCreate);
        for (const auto& [name, bytes] : entries) {
            QuaZipFile file(&zip);
            file.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
            file.write(bytes);
            file.close();
        }
        // Closing writes the zip's central directory. Bytes read before this point would not form
        // a complete archive, and their digest would not match the file.
        zip.close();
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Three of the five entries can be installed: ils28l.pdf, diagram.pdf and rnav.pdf. The airport
// ".." and the name "../x.pdf" would lead out of the state's folder. Some entries have no id, name
// or type, and the types come in both upper and lower case.
const QByteArray kPlatesIndex = R"({"airports":{
  "KSFO":{"plates":[{"id":"p1","name":"ILS 28L","type":"APPROACH","pdf_name":"ils28l.pdf","runway":"28L"},
                    {"pdf_name":"diagram.pdf","type":"airport_diagram"}]},
  "..":{"plates":[{"pdf_name":"escape.pdf"}]},
  "KOAK":{"plates":[{"pdf_name":"../x.pdf"},{"pdf_name":"rnav.pdf","type":"TAKEOFF_MINIMUMS"}]}}})";

const QByteArray kGeorefs = R"({"plates":{"p1":{"a":1,"b":0,"c":-122.4,"d":0,"e":1,"f":37.6,"pdf_width_pts":612,"pdf_height_pts":792}}})";

class PlatesDownloadServiceTest : public ::testing::Test {
protected:
    // Runs while the members still exist, so the server comes to rest before the service and the
    // folder are destroyed.
    void TearDown() override { server.waitUntilQuiet(); }

    // Describes a single state, CA, whose digest is the caller's choice. The georeference base
    // points at the local server, where the test answers at /geo/CA.json. The plate count of 9 is
    // deliberately not the number of plates in the zip.
    PlatesManifest manifest(const QString& sha)
    {
        const QString json = QStringLiteral(R"({"version":"2501","generated":"2025-01-10T06:30:00+00:00Z","effective_date":"2025-01-23",)"
                                            R"("download_base_url":"x","georef":{"download_base_url":"%1/geo"},)"
                                            R"("bundles":{"CA":{"state":"CA","filename":"CA_plates.zip","size_bytes":100,"sha256":"%2",)"
                                            R"("airport_count":2,"plate_count":9,"georef_count":1,"georef_url":"georef/CA.json"}}})")
                                 .arg(server.baseUrl(), sha);
        return PlatesManifest::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
    }

    // Runs an extraction to its end and returns its reports in the order they came. The callback
    // writes to a local vector, which is complete once runTask has returned.
    std::vector<PlateDownloadProgress> install(const PlatesManifest& m, const QString& state, const QString& zip)
    {
        std::vector<PlateDownloadProgress> reports;
        test::runTask(service.extractZipBundle(m, state, zip, [&](const PlateDownloadProgress& p) {
            reports.push_back(p);
            return true;
        }));
        return reports;
    }

    test::TempDir dir;
    test::FakeHttpServer server;
    // Members are initialised in the order of declaration, so the server has been started by the
    // time the service below takes its address. Moving this line under the service would break
    // that.
    const bool listening = server.start();
    ManualClock clock{kPlatesTestNowMs};
    PlatesDownloadService service{server.baseUrl(), dir.path(), std::make_unique<PlatesLocalDataSourceImpl>(dir.path()), clock};
    // Separate from the source handed to the service, so the checks read what reached the database
    // and not the service's own state.
    PlatesLocalDataSourceImpl index{dir.path()};
};

TEST_F(PlatesDownloadServiceTest, ABundleInstallsItsFilesRowsAndGeoreferencesInOrder)
{
    ASSERT_TRUE(listening);
    server.on("GET", "/geo/CA.json", test::FakeHttpServer::Response::json(kGeorefs));
    // A plate id used before keeps no old transform.
    PlateGeoref old;
    old.plateId = QStringLiteral("p1");
    // The server's file gives 1 for both a and e, so a leftover 99 would show that the old row
    // survived.
    old.a = 99;
    old.e = 99;
    old.createdAt = QDateTime::fromMSecsSinceEpoch(kPlatesTestNowMs);
    test::runTask(index.insertGeorefs({old}));

    const QString zip = dir.filePath(QStringLiteral("CA_plates.zip"));
    const QByteArray bytes = platesZipOf(zip, {{QStringLiteral("index.json"), kPlatesIndex},
                                         {QStringLiteral("KSFO/ils28l.pdf"), "%PDF-1"},
                                         {QStringLiteral("KSFO/diagram.pdf"), "%PDF-2"},
                                         {QStringLiteral("KOAK/rnav.pdf"), "%PDF-3"},
                                         {QStringLiteral("../x.pdf"), "outside"},
                                         {QStringLiteral("KOAK/../../y.pdf"), "outside"}});
    // The digest is passed in upper case with a trailing space, and the installation must still
    // succeed: neither may count as a mismatch.
    const auto reports = install(manifest(test::sha256Hex(bytes).toUpper() + QStringLiteral(" ")), QStringLiteral("CA"), zip);

    std::vector<double> fractions;
    for (const auto& r : reports) {
        fractions.push_back(r.progress);
    }
    // Comparing the whole list fixes the number and order of the reports as well as their values.
    EXPECT_EQ(fractions, (std::vector<double>{0.65, 0.85, 0.9, 0.92, 0.95, 1.0}));
    EXPECT_TRUE(reports.back().isComplete);
    const QString plates = dir.filePath(QStringLiteral("plates"));
    EXPECT_TRUE(QFile::exists(plates + QStringLiteral("/CA/KSFO/ils28l.pdf")));
    // From a working folder directly under plates, "../x.pdf" would land here.
    EXPECT_FALSE(QFile::exists(plates + QStringLiteral("/x.pdf")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.pdf"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("y.pdf"))));
    EXPECT_FALSE(QDir(plates + QStringLiteral("/CA_tmp")).exists());
    EXPECT_FALSE(QFile::exists(zip));

    const auto ksfo = test::runTask(index.getPlatesForAirport(QStringLiteral("KSFO")));
    ASSERT_EQ(ksfo.size(), 2U);
    for (const Plate& p : ksfo) {
        ASSERT_TRUE(p.pdfPath);
        // Stored paths may use backslashes on Windows, so they are brought to forward slashes
        // before the comparison.
        EXPECT_TRUE(QDir::fromNativeSeparators(*p.pdfPath).startsWith(plates + QStringLiteral("/CA/KSFO/"))) << p.pdfPath->toStdString();
    }
    // "../x.pdf" and the airport ".." give no row; the rest keep their order's types.
    const auto koak = test::runTask(index.getPlatesForAirport(QStringLiteral("KOAK")));
    ASSERT_EQ(koak.size(), 1U);
    EXPECT_EQ(koak[0].type, PlateType::minimums);
    const auto bundles = test::runTask(index.getDownloadedBundles());
    ASSERT_EQ(bundles.size(), 1U);
    // The three rows actually installed are counted, not the 9 that the manifest announces.
    EXPECT_EQ(bundles[0].plateCount, 3);
    EXPECT_EQ(bundles[0].version, QStringLiteral("2501"));
    const auto georef = test::runTask(index.getGeorefForPlate(QStringLiteral("p1")));
    ASSERT_TRUE(georef);
    EXPECT_EQ(georef->a, 1.0);
    EXPECT_DOUBLE_EQ(georef->c, -122.4);
}

TEST_F(PlatesDownloadServiceTest, RefusalsAndMismatchesChangeNothingInstalled)
{
    const QString zip = dir.filePath(QStringLiteral("CA_plates.zip"));
    const QByteArray bytes = platesZipOf(zip, {{QStringLiteral("index.json"), kPlatesIndex}});
    const QString digest = test::sha256Hex(bytes);
    struct Case {
        const char* name;
        QString state;
        QString sha;
        QString error;
        bool zipKept;
    };
    // The first three cases carry the right digest, so the state alone causes the refusal, and the
    // zip stays. A wrong digest removes the zip. That case must stay last because all cases share
    // one file. Its message shows the first eight characters of each digest.
    const std::vector<Case> cases{
        {"parent folder as state", QStringLiteral(".."), digest, QStringLiteral("Refused state code \"..\": not a plain folder name"), true},
        {"state with a separator", QStringLiteral("CA/../x"), digest, QStringLiteral("Refused state code \"CA/../x\": not a plain folder name"), true},
        {"state not in manifest", QStringLiteral("TX"), digest, QStringLiteral("Bundle info not found for state: TX"), true},
        {"digest mismatch", QStringLiteral("CA"), QStringLiteral("0123456789abcdef"),
         QStringLiteral("Checksum mismatch for CA plates (expected 01234567\u2026, got ") + digest.left(8) +
             QStringLiteral("\u2026) \u2014 download will retry."),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reports = install(manifest(c.sha), c.state, zip);
        ASSERT_FALSE(reports.empty());
        // Failure arrives as a last report with progress -1 and a text; extractZipBundle does not
        // throw here.
        EXPECT_EQ(reports.back().progress, -1.0);
        EXPECT_EQ(reports.back().error, c.error);
        EXPECT_EQ(QFile::exists(zip), c.zipKept);
        EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("plates/CA"))).exists());
        EXPECT_TRUE(test::runTask(index.getDownloadedBundles()).empty());
    }
    // Deletion has no reports to carry an error, so a refused state code throws.
    EXPECT_THROW(test::runTask(service.deleteStateBundle(QStringLiteral(".."))), std::exception);
}

TEST_F(PlatesDownloadServiceTest, NamesAndAddressesOfBundles)
{
    const PlatesManifest m = manifest(QString());
    EXPECT_EQ(PlatesDownloadService::getFilename(m, QStringLiteral("CA")), QStringLiteral("CA_plates.zip"));
    // A state missing from the manifest still gets a file name, built from its code, but the
    // address below stays empty.
    EXPECT_EQ(PlatesDownloadService::getFilename(m, QStringLiteral("TX")), QStringLiteral("TX_plates.zip"));
    EXPECT_EQ(service.getDownloadUrl(m, QStringLiteral("TX")), QString());
    // The address is built on the service's own base, not on the manifest's "x", and the manifest
    // version follows as a query.
    EXPECT_EQ(service.getDownloadUrl(m, QStringLiteral("CA")), server.baseUrl() + QStringLiteral("/quillmarsh-data/plates/bundles/CA_plates.zip?v=2501"));
    struct SizeCase {
        qint64 bytes;
        QString bundle;
        QString total;
    };
    // The flag decides what happens below 1024 bytes: true gives plain bytes, false gives KB. So
    // 500 is "500 B" or 500 / 1024 = 0.49, shown as "0.5 KB". From 1024 upwards both forms agree
    // in these cases, with one decimal for KB and two for GB.
    for (const SizeCase& c : {SizeCase{500, QStringLiteral("500 B"), QStringLiteral("0.5 KB")},
                              SizeCase{1023, QStringLiteral("1023 B"), QStringLiteral("1.0 KB")},
                              SizeCase{1536, QStringLiteral("1.5 KB"), QStringLiteral("1.5 KB")},
                              SizeCase{1073741824, QStringLiteral("1.00 GB"), QStringLiteral("1.00 GB")}}) {
        EXPECT_EQ(formatPlatesSize(c.bytes, true), c.bundle);
        EXPECT_EQ(formatPlatesSize(c.bytes, false), c.total);
    }
}

} // namespace
} // namespace qm
