/*
 * Exercises the SQLite index that holds plates, their georeferences and the downloaded state
 * bundles. The data source opens plates.db on the first call that needs it, so a test can put an
 * older or newer file in place beforehand and watch what the opening does to it. Most results are
 * read back through the data source, while a second connection looks at the schema, the version
 * and the raw column values. The tests cover creation and upgrade, calls that overlap during the
 * opening, the matching of keys, batches that fail midway, the order of deletions, and the moving
 * of stored paths to a new root.
 */
#include "data/plates/plates_local_data_source_impl.h"

#include "core/database/database.h"

#include "support/log_capture.h"
#include "support/run_task.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace qm {
namespace {

using test::runTask;

// The PDF name is derived from the id, and runway and amendment stay empty. A test that needs a
// runway sets it afterwards. Without a path argument the plate has none.
Plate plate(const QString& id, const QString& airport, const QString& state, const QString& name, PlateType type,
            std::optional<QString> path = std::nullopt)
{
    return Plate{id, airport, state, name, type, id + QStringLiteral(".PDF"), std::move(path), std::nullopt, std::nullopt};
}

// The origin goes into f and is the one number that varies, so two georeferences for the same
// plate can be told apart. Equal arguments give equal values, which lets a test compare a whole
// row after a round trip.
PlateGeoref georef(const QString& plateId, double origin = 37.0)
{
    return PlateGeoref{plateId, 1e-4, 0, -122.0, 0, 1e-4, origin, 612, 792, 0.05, 5,
                       QDateTime(QDate(2025, 1, 30), QTime(9, 15), Qt::LocalTime), std::nullopt};
}

// State and version alone vary, so comparing whole bundles shows which version of a state is
// stored.
PlateStateBundle bundle(const QString& state, const QString& version)
{
    return PlateStateBundle{state, version, QDateTime(QDate(2025, 1, 23), QTime(14, 5), Qt::LocalTime), QStringLiteral("ab12"), 10, 100, 5000};
}

// Keeps the order of the input, so comparing the result with a list checks the sorting as well as
// the contents.
QStringList ids(const std::vector<Plate>& plates)
{
    QStringList result;
    for (const Plate& p : plates) {
        result.append(p.id);
    }
    return result;
}

class PlatesLocalDataSourceTest : public ::testing::Test {
protected:
    QString file() const { return m_dir.filePath(QStringLiteral("plates.db")); }
    // A second connection, to look at the file as it is.
    std::unique_ptr<Database> inspect() const { return Database::open(file()); }
    // Reads the column straight from the file, without the data source in between. The row must
    // exist because the query result is dereferenced unchecked; an empty return means the row is
    // there with a NULL path. The connection is opened on the first call and kept for later ones.
    std::optional<QString> storedPath(const QString& id)
    {
        if (!m_inspector) {
            m_inspector = inspect();
        }
        return m_inspector->queryOne(QStringLiteral("SELECT pdf_path FROM plates WHERE id = ?"), {id})->optText(QStringLiteral("pdf_path"));
    }

    // Declared first, so it is built before the objects that use the folder and removed after
    // their connections are closed. Windows does not normally let an open database file be
    // deleted.
    test::TempDir m_dir;
    // Building the source opens nothing. That is why a test can still write its own plates.db
    // before the first call.
    PlatesLocalDataSourceImpl m_plates{m_dir.path()};
    std::unique_ptr<Database> m_inspector;
};

// The version-1 layout: plates and bundles, no georeferences.
const char* const kVersion1Schema = R"(
CREATE TABLE plates (id TEXT PRIMARY KEY, airport_id TEXT NOT NULL, state TEXT NOT NULL, name TEXT NOT NULL,
  type TEXT NOT NULL, pdf_name TEXT NOT NULL, pdf_path TEXT, runway TEXT, amendment TEXT);
CREATE INDEX idx_plates_airport ON plates (airport_id);
CREATE INDEX idx_plates_state ON plates (state);
CREATE TABLE plate_state_bundles (state TEXT PRIMARY KEY, version TEXT NOT NULL, downloaded_at TEXT NOT NULL,
  checksum TEXT NOT NULL, airport_count INTEGER NOT NULL, plate_count INTEGER NOT NULL, size_bytes INTEGER NOT NULL);
INSERT INTO plates VALUES ('00375IL28R', 'KSFO', 'CA', 'ILS OR LOC RWY 28R', 'APPROACH', '00375IL28R.PDF', '/p/CA/KSFO/00375IL28R.PDF', '28R', NULL);
INSERT INTO plate_state_bundles VALUES ('CA', '2412', '2024-12-26T08:00:00.000', 'ff00', 1, 1, 4096);
)";

} // namespace

TEST_F(PlatesLocalDataSourceTest, FirstUseCreatesTheIndexInItsDirectory)
{
    // The question is answered with false on a missing file, and asking it is enough to create the
    // database.
    EXPECT_FALSE(runTask(m_plates.hasPlatesForAirport(QStringLiteral("KSFO"))));

    auto db = Database::open(m_dir.filePath(QStringLiteral("plates.db")));
    EXPECT_EQ(db->userVersion(), 2);
    for (const char* table : {"plates", "plate_state_bundles", "plate_georef"}) {
        EXPECT_TRUE(db->tableExists(QString::fromLatin1(table))) << table;
    }
    // The condition on sql leaves out the index that SQLite makes by itself for the TEXT primary
    // key, which has no statement of its own.
    const auto indexes = db->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'plates' AND sql IS NOT NULL ORDER BY name"));
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_EQ(indexes[0].text(QStringLiteral("name")), QStringLiteral("idx_plates_airport"));
    EXPECT_EQ(indexes[1].text(QStringLiteral("name")), QStringLiteral("idx_plates_state"));
    // The setting belongs to a connection, here the one just opened. At 0, SQLite cascades no
    // deletes, so georeferences do not vanish merely because their plate row does.
    EXPECT_EQ(db->query(QStringLiteral("PRAGMA foreign_keys")).front().integer(QStringLiteral("foreign_keys")), 0);
}

TEST_F(PlatesLocalDataSourceTest, Version1FileGainsGeoreferencesAndKeepsItsRows)
{
    test::buildSqliteFile(file(), QString::fromLatin1(kVersion1Schema) + QStringLiteral("PRAGMA user_version = 1;"));
    test::LogCapture log;

    const std::vector<Plate> kept = runTask(m_plates.getPlatesForAirport(QStringLiteral("ksfo")));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].runway, QStringLiteral("28R"));
    EXPECT_EQ(runTask(m_plates.getDownloadedBundles()).at(0).version, QStringLiteral("2412"));
    // Writing to the new table proves that it is usable, not just present.
    runTask(m_plates.insertGeorefs({georef(QStringLiteral("00375IL28R"))}));
    EXPECT_EQ(runTask(m_plates.getGeorefForPlate(QStringLiteral("00375IL28R"))), georef(QStringLiteral("00375IL28R")));

    EXPECT_EQ(inspect()->userVersion(), 2);
    EXPECT_EQ(log.count(QStringLiteral("PlatesDataSource: Upgrading database from v1 to v2")), 1);
    EXPECT_EQ(log.count(QStringLiteral("PlatesDataSource: plate_georef table created")), 1);
    // An upgrade adds what is missing and must not go through the creation of a new file, whose
    // tables partly exist here already.
    EXPECT_EQ(log.count(QStringLiteral("PlatesDataSource: Creating plates tables")), 0);
}

TEST_F(PlatesLocalDataSourceTest, FileFromANewerReleaseKeepsItsVersion)
{
    // Version 3 with an additional column stands for a layout this code does not know. Reading
    // must still work on the parts it does know.
    test::buildSqliteFile(file(), QString::fromLatin1(kVersion1Schema)
                                      + QStringLiteral("CREATE TABLE plate_georef (plate_id TEXT PRIMARY KEY, a REAL NOT NULL, b REAL NOT NULL,"
                                                       " c REAL NOT NULL, d REAL NOT NULL, e REAL NOT NULL, f REAL NOT NULL,"
                                                       " pdf_width_pts REAL NOT NULL, pdf_height_pts REAL NOT NULL, rms_error_nm REAL,"
                                                       " control_point_count INTEGER, created_at TEXT NOT NULL, source TEXT, extra TEXT);"
                                                       "PRAGMA user_version = 3;"));
    EXPECT_TRUE(runTask(m_plates.hasPlatesForAirport(QStringLiteral("KSFO"))));
    // Setting the number back to 2 could make the newer release repeat its upgrade on a file that
    // already has the new column.
    EXPECT_EQ(inspect()->userVersion(), 3);
}

TEST_F(PlatesLocalDataSourceTest, EmptyInsertsDoNotOpenTheDatabase)
{
    runTask(m_plates.insertPlates({}));
    runTask(m_plates.insertGeorefs({}));
    // Any opening would have created the file, so its absence shows that an empty batch returns
    // before reaching the database.
    EXPECT_FALSE(QFileInfo::exists(file()));
}

TEST_F(PlatesLocalDataSourceTest, ConcurrentFirstUsesShareOneOpening)
{
    test::LogCapture log;
    // Tasks start at once: the first begins the opening, the others find it running.
    auto insert = m_plates.insertPlates({plate(QStringLiteral("A1"), QStringLiteral("KAAA"), QStringLiteral("CA"), QStringLiteral("ILS"), PlateType::approach)});
    auto lookup = m_plates.getGeorefForPlate(QStringLiteral("A1"));
    auto bundles = m_plates.getDownloadedBundles();
    runTask(std::move(insert));
    // Empty because the plate has no georeference; the point is that the call ends normally after
    // waiting for the opening.
    EXPECT_FALSE(runTask(std::move(lookup)));
    EXPECT_TRUE(runTask(std::move(bundles)).empty());
    // A fourth call, made once the opening is over, uses the same database, so both counts below
    // remain at one.
    EXPECT_TRUE(runTask(m_plates.hasPlatesForAirport(QStringLiteral("KAAA"))));
    EXPECT_EQ(log.count(QStringLiteral("PlatesDataSource: Opening plates database at ")), 1);
    EXPECT_EQ(log.count(QStringLiteral("PlatesDataSource: Creating plates tables (v2)...")), 1);
}

TEST_F(PlatesLocalDataSourceTest, FailedOpeningReachesEveryWaiterAndIsTriedAgain)
{
    // A file where the folder should be: the folder cannot be made.
    const QString blocked = m_dir.filePath(QStringLiteral("blocked"));
    m_dir.write(QStringLiteral("blocked"), "not a folder");
    PlatesLocalDataSourceImpl plates(blocked + QStringLiteral("/inner"));

    // Both calls are started before either result is taken. Each task has to carry the error
    // itself: the first one to throw must not use it up for the other.
    auto first = plates.getPlatesForAirport(QStringLiteral("KSFO"));
    auto second = plates.getDownloadedBundles();
    EXPECT_THROW(runTask(std::move(first)), DatabaseError);
    EXPECT_THROW(runTask(std::move(second)), DatabaseError);

    // With the obstacle gone, the same object succeeds, so a failed opening is not remembered.
    ASSERT_TRUE(QFile::remove(blocked));
    EXPECT_TRUE(runTask(plates.getPlatesForAirport(QStringLiteral("KSFO"))).empty());
    // Both missing folders, blocked and inner, have been made on the way to the file.
    EXPECT_TRUE(QFileInfo::exists(blocked + QStringLiteral("/inner/plates.db")));
}

TEST_F(PlatesLocalDataSourceTest, ReadsMatchUpperCasedAirportsAndExactPlateIds)
{
    Plate ils = plate(QStringLiteral("ILS28R"), QStringLiteral("KSFO"), QStringLiteral("CA"), QStringLiteral("ILS OR LOC RWY 28R"), PlateType::approach);
    // Set so that the replacement further down, which has no runway, can show that the old value
    // does not linger.
    ils.runway = QStringLiteral("28R");
    runTask(m_plates.insertPlates({
        ils,
        plate(QStringLiteral("RNAV28L"), QStringLiteral("KSFO"), QStringLiteral("CA"), QStringLiteral("RNAV (GPS) RWY 28L"), PlateType::approach),
        plate(QStringLiteral("APD"), QStringLiteral("KSFO"), QStringLiteral("CA"), QStringLiteral("AIRPORT DIAGRAM"), PlateType::airportDiagram),
        plate(QStringLiteral("DYAMD"), QStringLiteral("KSFO"), QStringLiteral("CA"), QStringLiteral("DYAMD FIVE"), PlateType::star),
        plate(QStringLiteral("OAK"), QStringLiteral("KOAK"), QStringLiteral("CA"), QStringLiteral("ILS RWY 30"), PlateType::approach),
    }));

    // Ordered by the stored code, then the name.
    EXPECT_EQ(ids(runTask(m_plates.getPlatesForAirport(QStringLiteral("ksfo")))), QStringList({"APD", "ILS28R", "RNAV28L", "DYAMD"}));
    // Called without a type, the method returns the approaches; the diagram and the arrival are
    // left out.
    EXPECT_EQ(ids(runTask(m_plates.getPlatesForAirportByType(QStringLiteral("Ksfo")))), QStringList({"ILS28R", "RNAV28L"}));
    EXPECT_TRUE(runTask(m_plates.hasPlatesForAirport(QStringLiteral("koak"))));
    EXPECT_FALSE(runTask(m_plates.hasPlatesForAirport(QStringLiteral("KSJC"))));
    // Typed text is bound, never part of the statement.
    EXPECT_TRUE(runTask(m_plates.getPlatesForAirport(QStringLiteral("KSFO' OR '1'='1"))).empty());
    // As a LIKE pattern the percent sign would match every airport. Here it is compared as an
    // ordinary character and finds nothing.
    EXPECT_FALSE(runTask(m_plates.hasPlatesForAirport(QStringLiteral("%"))));

    runTask(m_plates.insertGeorefs({georef(QStringLiteral("ILS28R"))}));
    EXPECT_EQ(runTask(m_plates.getGeorefForPlate(QStringLiteral("ILS28R"))), georef(QStringLiteral("ILS28R")));
    // Unlike airport codes, plate ids are not upper-cased before the lookup, so a different case
    // is a different plate.
    EXPECT_FALSE(runTask(m_plates.getGeorefForPlate(QStringLiteral("ils28r"))));

    // The same id replaces the whole row, fields it no longer has included.
    runTask(m_plates.insertPlates({plate(QStringLiteral("ILS28R"), QStringLiteral("KSFO"), QStringLiteral("CA"), QStringLiteral("ILS RWY 28R"), PlateType::approach)}));
    const std::vector<Plate> approaches = runTask(m_plates.getPlatesForAirportByType(QStringLiteral("KSFO")));
    // Still two: the second insert took the place of the ILS28R row and did not add a third
    // approach.
    ASSERT_EQ(approaches.size(), 2u);
    EXPECT_EQ(approaches[0].name, QStringLiteral("ILS RWY 28R"));
    EXPECT_FALSE(approaches[0].runway);
}

TEST_F(PlatesLocalDataSourceTest, BadRowFailsTheRead)
{
    runTask(m_plates.insertPlates({plate(QStringLiteral("X"), QStringLiteral("KSFO"), QStringLiteral("CA"), QStringLiteral("X"), PlateType::other)}));
    // A TEXT column turns a number into text, but keeps a blob as it is.
    inspect()->execute(QStringLiteral("UPDATE plates SET name = x'41'"));
    // The blob x'41' holds the byte for the letter A, yet the read goes by the column's type and
    // refuses it. One bad row fails the whole call; it is not skipped.
    EXPECT_THROW(runTask(m_plates.getPlatesForAirport(QStringLiteral("KSFO"))), RowTypeError);
}

TEST_F(PlatesLocalDataSourceTest, BatchIsStoredWholeOrNotAtAll)
{
    // Stored with the default origin of 37. The batch below tries to replace it with 40, so the
    // origin reveals whether any part of the batch stayed.
    runTask(m_plates.insertGeorefs({georef(QStringLiteral("OLD"))}));
    PlateGeoref broken = georef(QStringLiteral("BROKEN"));
    broken.c = std::nan("");  // SQLite stores NaN as NULL, which the NOT NULL column refuses.
    // The broken entry comes last on purpose. By then the replacement of OLD and the new row NEW
    // have been written, and both have to be rolled back.
    EXPECT_THROW(runTask(m_plates.insertGeorefs({georef(QStringLiteral("OLD"), 40.0), georef(QStringLiteral("NEW")), broken})), DatabaseError);

    EXPECT_EQ(runTask(m_plates.getGeorefForPlate(QStringLiteral("OLD"))), georef(QStringLiteral("OLD")));
    EXPECT_FALSE(runTask(m_plates.getGeorefForPlate(QStringLiteral("NEW"))));
}

TEST_F(PlatesLocalDataSourceTest, BundlesReplaceByStateAndDeleteUpperCased)
{
    // TX goes in before CA, so the order found below comes from sorting by state and not from the
    // order of insertion.
    runTask(m_plates.insertBundle(bundle(QStringLiteral("TX"), QStringLiteral("2412"))));
    runTask(m_plates.insertBundle(bundle(QStringLiteral("CA"), QStringLiteral("2412"))));
    runTask(m_plates.insertBundle(bundle(QStringLiteral("TX"), QStringLiteral("2501"))));
    const std::vector<PlateStateBundle> bundles = runTask(m_plates.getDownloadedBundles());
    ASSERT_EQ(bundles.size(), 2u);
    EXPECT_EQ(bundles[0], bundle(QStringLiteral("CA"), QStringLiteral("2412")));
    // The second TX insert replaced version 2412, which is why two bundles remain after three
    // inserts.
    EXPECT_EQ(bundles[1], bundle(QStringLiteral("TX"), QStringLiteral("2501")));

    // The state is given in lower case, yet the row stored as TX must be found.
    runTask(m_plates.deleteBundle(QStringLiteral("tx")));
    EXPECT_EQ(runTask(m_plates.getDownloadedBundles()).size(), 1u);
}

TEST_F(PlatesLocalDataSourceTest, DeletingAStatesPlatesTakesTheirGeoreferencesAlong)
{
    runTask(m_plates.insertPlates({
        plate(QStringLiteral("CA1"), QStringLiteral("KSFO"), QStringLiteral("CA"), QStringLiteral("ILS 28R"), PlateType::approach),
        plate(QStringLiteral("CA2"), QStringLiteral("KSFO"), QStringLiteral("CA"), QStringLiteral("ILS 28L"), PlateType::approach),
        plate(QStringLiteral("NV1"), QStringLiteral("KLAS"), QStringLiteral("NV"), QStringLiteral("ILS 26L"), PlateType::approach),
    }));
    // ORPHAN belongs to no plate row: nothing that goes by state can reach it.
    runTask(m_plates.insertGeorefs({georef(QStringLiteral("CA1")), georef(QStringLiteral("NV1")), georef(QStringLiteral("ORPHAN"))}));

    // Georeferences hold no state, so they are found through the plates of that state. They
    // therefore have to go before the plate rows do, or the link is lost.
    runTask(m_plates.deletePlatesForState(QStringLiteral("ca")));
    EXPECT_FALSE(runTask(m_plates.hasPlatesForAirport(QStringLiteral("KSFO"))));
    EXPECT_FALSE(runTask(m_plates.getGeorefForPlate(QStringLiteral("CA1"))));
    // NV1 belongs to another state and shows that the deletion does not spread beyond CA.
    EXPECT_TRUE(runTask(m_plates.getGeorefForPlate(QStringLiteral("NV1"))));

    // The next bundle brings CA1 back without a georeference: it must not inherit the old one.
    runTask(m_plates.insertPlates({plate(QStringLiteral("CA1"), QStringLiteral("KSFO"), QStringLiteral("CA"), QStringLiteral("ILS 28R"), PlateType::approach)}));
    // The id is the only link between the two tables, so a row left behind would attach itself to
    // the returning plate.
    EXPECT_FALSE(runTask(m_plates.getGeorefForPlate(QStringLiteral("CA1"))));

    // deleteGeorefForState goes through the plate rows: after they are gone it deletes nothing.
    runTask(m_plates.deletePlatesForState(QStringLiteral("NV")));
    // The deletion above took NV1's georeference along with its plate. It is put back alone, to
    // make a georeference whose plate row is gone.
    runTask(m_plates.insertGeorefs({georef(QStringLiteral("NV1"))}));
    runTask(m_plates.deleteGeorefForState(QStringLiteral("NV")));
    EXPECT_TRUE(runTask(m_plates.getGeorefForPlate(QStringLiteral("NV1"))));
    EXPECT_TRUE(runTask(m_plates.getGeorefForPlate(QStringLiteral("ORPHAN"))));

    // While the plates are there it deletes exactly their georeferences.
    runTask(m_plates.insertGeorefs({georef(QStringLiteral("CA1"))}));
    runTask(m_plates.deleteGeorefForState(QStringLiteral("ca")));
    EXPECT_FALSE(runTask(m_plates.getGeorefForPlate(QStringLiteral("CA1"))));
    // The plate itself stays: this call removes georeferences and leaves the plate rows in place.
    EXPECT_TRUE(runTask(m_plates.hasPlatesForAirport(QStringLiteral("KSFO"))));
}

TEST_F(PlatesLocalDataSourceTest, RebaseReplacesOnlyTheLeadingRootTakenLiterally)
{
    // Each case's path is stored once; every rebase then runs over all of them, so no root may
    // reach a path of another case.
    const struct {
        // May end in a separator, which does not count as part of the root. An empty old root
        // matches nothing, so the call leaves all paths alone.
        const char* oldRoot;
        // Takes the place of the matched root alone. What follows stays as stored, so the Windows
        // case ends up with forward slashes in the new root and backslashes after it. It must not
        // lie under the old root of a later case, or that rebase would move the path again.
        const char* newRoot;
        const char* stored;
        const char* expected;  // nullptr: unchanged
    } cases[] = {
        // The old root again further inside the path stays.
        {"/docs", "/support", "/docs/plates/CA/docs/docs.pdf", "/support/plates/CA/docs/docs.pdf"},
        // Only a root that ends at a separator: /docs does not own /docs2.
        {"/docs", "/support", "/docs2/plates/c.pdf", nullptr},
        {"/docs", "/support", "/mnt/docs/plates/c.pdf", nullptr},
        {"/docs", "/support", "/docs", "/support"},
        // % and _ in the root are characters, not wildcards.
        {"/data/100%_files", "/app", "/data/100%_files/plates/a.pdf", "/app/plates/a.pdf"},
        {"/data/100%_files", "/app", "/data/100XYZfiles/plates/a.pdf", nullptr},
        {"/home/qm_user", "/app", "/home/qmXuser/plates/b.pdf", nullptr},
        {"/home/qm_user", "/app", "/home/qm_user/plates/b.pdf", "/app/plates/b.pdf"},
        // Trailing separators on either root.
        {"/trail/", "/moved/", "/trail/plates/d.pdf", "/moved/plates/d.pdf"},
        // Windows: ASCII case and either separator.
        {"C:/Users/Pilot/Documents", "C:/Users/Pilot/AppData/Roaming/Quillmarsh", "c:\\users\\pilot\\documents\\plates\\CA\\KSFO\\x.pdf",
         "C:/Users/Pilot/AppData/Roaming/Quillmarsh\\plates\\CA\\KSFO\\x.pdf"},
        {"/nowhere", "/support", "/elsewhere/plates/e.pdf", nullptr},
        {"", "/support", "/elsewhere/plates/f.pdf", nullptr},
    };
    // A plate without a path goes through the same rebases as the others.
    std::vector<Plate> plates = {plate(QStringLiteral("NOPATH"), QStringLiteral("KSFO"), QStringLiteral("CA"), QStringLiteral("N"), PlateType::other)};
    // The case number serves as the plate id, which is how the check at the end finds the row for
    // a case.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        plates.push_back(plate(QString::number(i), QStringLiteral("KSFO"), QStringLiteral("CA"), QStringLiteral("P"), PlateType::other,
                               QString::fromUtf8(cases[i].stored)));
    }
    runTask(m_plates.insertPlates(plates));

    std::set<std::pair<std::string, std::string>> done;
    for (const auto& c : cases) {
        // Several cases share a pair of roots. One run covers all rows, so the set lets each pair
        // through once, at its first appearance.
        if (done.insert({c.oldRoot, c.newRoot}).second) {
            runTask(m_plates.rebasePaths(QString::fromUtf8(c.oldRoot), QString::fromUtf8(c.newRoot)));
        }
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // The comparison waits until all rebases have run. A path marked as unchanged must
        // therefore have survived every pair of roots, not just its own.
        EXPECT_EQ(storedPath(QString::number(i)), QString::fromUtf8(c.expected ? c.expected : c.stored)) << c.oldRoot << " " << c.stored;
    }
    // NULL has to remain NULL: a rebase must not turn a missing path into text.
    EXPECT_FALSE(storedPath(QStringLiteral("NOPATH")));
}

} // namespace qm
