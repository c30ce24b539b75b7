/*
 * Exercises the move of data folders from a documents directory to a support directory, on real
 * folders below a temporary root. The fixture makes both parents, and each test fills them before
 * calling migrateFromDocumentsDirectory. One test uses the default rename and repeats the call;
 * the other passes its own rename to force a failure and reads the captured log.
 */
#include "core/utils/app_directory.h"

#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace qm {
namespace {

class DataFolderMigrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(m_root.path()).mkpath(QStringLiteral("documents"));
        QDir(m_root.path()).mkpath(QStringLiteral("support"));
    }
    QString documents() const { return m_root.filePath(QStringLiteral("documents")); }
    QString support() const { return m_root.filePath(QStringLiteral("support")); }
    // Writes the parent's path into the marker file, so a test can tell later which parent a
    // folder came from. A failed ASSERT here leaves only this helper, not the calling test.
    void makeFolder(const QString& parent, const QString& name)
    {
        QDir(parent).mkpath(name);
        QFile file(QDir(parent).filePath(name + QStringLiteral("/marker")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(parent.toUtf8());
    }
    bool exists(const QString& parent, const QString& name) const { return QDir(QDir(parent).filePath(name)).exists(); }

    test::TempDir m_root;
};

TEST_F(DataFolderMigrationTest, MovesWhatOnlyTheDocumentsHoldAndNothingTheSecondTime)
{
    makeFolder(documents(), QStringLiteral("plates"));
    makeFolder(documents(), QStringLiteral("charts"));
    makeFolder(support(), QStringLiteral("charts"));
    // Only plates can move, as charts exists on both sides. The result is the cleaned source path,
    // given because something was moved.
    EXPECT_EQ(migrateFromDocumentsDirectory(documents(), support()), std::optional<QString>(QDir::cleanPath(documents())));
    EXPECT_TRUE(exists(support(), QStringLiteral("plates")));
    EXPECT_FALSE(exists(documents(), QStringLiteral("plates")));
    // A folder already in place is never merged: the documents copy stays.
    EXPECT_TRUE(exists(documents(), QStringLiteral("charts")));
    // The marker still names the support directory, which proves that its charts folder was not
    // overwritten by the documents copy.
    QFile marker(QDir(support()).filePath(QStringLiteral("charts/marker")));
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(marker.readAll()), support());

    // The documents now hold only charts, which is blocked by the copy in support, so nothing
    // moves and the result is empty.
    EXPECT_EQ(migrateFromDocumentsDirectory(documents(), support()), std::nullopt);
    EXPECT_EQ(migrateFromDocumentsDirectory(support(), support() + QStringLiteral("/")), std::nullopt) << "same directory";
}

TEST_F(DataFolderMigrationTest, AFailedRenameIsLoggedAndTheNextFoldersStillMove)
{
    for (const auto& name : kMigratedDataFolders) {
        makeFolder(documents(), name);
    }
    test::LogCapture log;
    QStringList tried;
    // Stands in for the file system: it notes each folder it is asked to move, refuses terrain
    // with an error text and really renames the others, so the checks on disk below still hold.
    const FolderRename renameFailingTerrain = [&](const QString& from, const QString& to, QString* error) {
        tried << QFileInfo(from).fileName();
        if (from.endsWith(QStringLiteral("terrain"))) {
            *error = QStringLiteral("Device or resource busy");
            return false;
        }
        return QDir().rename(from, to);
    };
    // One failed folder does not empty the result as long as others moved.
    EXPECT_TRUE(migrateFromDocumentsDirectory(documents(), support(), renameFailingTerrain).has_value());
    // Equal lists mean that each folder was tried once, in the listed order, and that the failure
    // did not end the loop.
    EXPECT_EQ(tried, kMigratedDataFolders);
    EXPECT_TRUE(log.contains(QStringLiteral("Could not migrate terrain: Device or resource busy")));
    EXPECT_TRUE(exists(documents(), QStringLiteral("terrain")));
    for (const auto& name : {QStringLiteral("fbo"), QStringLiteral("aviation_data"), QStringLiteral("charts_download")}) {
        EXPECT_TRUE(exists(support(), name)) << name.toStdString();
    }
    EXPECT_TRUE(log.contains(QStringLiteral("Migrated fbo from ") + QDir(documents()).filePath(QStringLiteral("fbo")) + QStringLiteral(" to ") +
                             QDir(support()).filePath(QStringLiteral("fbo"))));
}

} // namespace
} // namespace qm
