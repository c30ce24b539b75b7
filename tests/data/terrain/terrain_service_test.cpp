/*
 * Runs TerrainService against real grid files in the test's own data directory and checks when it
 * loads, reuses and drops a grid. Every grid that loads has one cell, so the elevation read back
 * tells which file a provider came from. The outcome of a load, a failed one included, stays in
 * force until invalidate() is called, so tests that swap the file call it before asking again.
 */
#include "data/terrain/terrain_service.h"

#include "support/data_dir_test.h"
#include "support/run_task.h"
#include "support/terrain_fixture.h"

#include <gtest/gtest.h>

#include <QFile>

namespace qm {
namespace {

using test::runTask;

class TerrainServiceTest : public test::DataDirTest {
protected:
    // A 1 × 1 grid over latitudes 39…40 and longitudes −105…−104 holding one elevation.
    void install(qint16 feet) const { install(feet, m_databasePath); }
    // Writing to a chosen path lets a test prepare a second file beside the one the service reads.
    static void install(qint16 feet, const QString& path)
    {
        // 3600 arc-seconds make one degree, so a single cell exactly fills the one-degree bounds.
        test::writeTerrainFile(path, {39.0, -105.0, 40.0, -104.0, 1, 1, 3600.0}, test::terrainBlob({feet}));
    }
    static std::optional<int> elevationOf(const std::shared_ptr<TerrainDataProvider>& provider)
    {
        // The point is the centre of the only cell, clear of the edges. A closed grid answers with
        // nullopt.
        return provider->getElevationAt({39.5, -104.5});
    }

    // Must be the path the service derives from dir().path(); otherwise install() would write a
    // file that the service does not look at.
    const QString m_databasePath = dir().filePath(QStringLiteral("terrain/terrain.db"));
};

TEST_F(TerrainServiceTest, MissingFileIsNotRetriedUntilInvalidated)
{
    TerrainService service(dir().path());
    EXPECT_EQ(runTask(service.getProvider()), nullptr);
    install(5280);
    EXPECT_EQ(runTask(service.getProvider()), nullptr); // installed after the attempt: not seen

    service.invalidate();
    const auto provider = runTask(service.getProvider());
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(elevationOf(provider), 5280);
    EXPECT_EQ(runTask(service.getProvider()), provider); // loaded once
}

TEST_F(TerrainServiceTest, BrokenFileAnswersNothingAndInvalidateClosesTheGrid)
{
    TerrainService service(dir().path());
    // The header promises 2 × 3 cells of two bytes, 12 in all, but the blob has 11, so the file
    // exists and still fails to load.
    test::writeTerrainFile(service.databasePath(), {39.0, -105.0, 40.0, -104.0, 2, 3, 3600.0}, QByteArray(11, '\0'));
    EXPECT_EQ(runTask(service.getProvider()), nullptr);
    install(7000);
    EXPECT_EQ(runTask(service.getProvider()), nullptr);

    service.invalidate();
    const auto first = runTask(service.getProvider());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(elevationOf(first), 7000);

    install(7100);
    service.invalidate();
    EXPECT_FALSE(first->isLoaded()); // the old grid is dropped, not left to answer
    const auto second = runTask(service.getProvider());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(elevationOf(second), 7100);
}

TEST_F(TerrainServiceTest, ConcurrentFirstCallersShareOneLoad)
{
    install(1234);
    TerrainService service(dir().path());
    // QCoro tasks start running when they are created, so three requests are under way before the
    // first result is awaited. Equal pointers below show that they shared one load.
    auto a = service.getProvider();
    auto b = service.getProvider();
    auto c = service.getProvider();
    const auto pa = runTask(std::move(a));
    const auto pb = runTask(std::move(b));
    const auto pc = runTask(std::move(c));
    ASSERT_NE(pa, nullptr);
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(pa, pc);
    // Later callers keep getting the same grid, however often they ask.
    EXPECT_EQ(runTask(service.getProvider()), pa);
    EXPECT_EQ(runTask(service.getProvider()), pa);
}

TEST_F(TerrainServiceTest, ALoadOvertakenByInvalidateDoesNotBecomeCurrent)
{
    install(100);
    TerrainService service(dir().path());
    auto before = service.getProvider(); // reading the old file on a worker
    const QString staged = dir().filePath(QStringLiteral("staged.db"));
    install(200, staged);
    // QFile::rename does not overwrite an existing file, so the old one has to go first. Renaming
    // a finished file into place also keeps a half-written grid from being seen at that path.
    QFile::remove(service.databasePath());
    QFile::rename(staged, service.databasePath());
    service.invalidate();
    auto after = service.getProvider();

    const auto oldProvider = runTask(std::move(before));
    const auto newProvider = runTask(std::move(after));
    ASSERT_NE(newProvider, nullptr);
    EXPECT_EQ(elevationOf(newProvider), 200);
    EXPECT_EQ(runTask(service.getProvider()), newProvider);
    // The overtaken load may end with a grid or with null; the test accepts either, as long as it
    // is not the current provider.
    EXPECT_NE(oldProvider, newProvider);
}

} // namespace
} // namespace qm
