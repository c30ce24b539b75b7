#include "app/start_up.h"

#include "data/filing/fss_briefing_cache.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace qm {
namespace {

void writeBriefingFile(const QString& folder, const QString& name, const QString& marker)
{
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QJsonObject object{{"receivedAt", "2026-03-07T09:05:00.000Z"}, {"response", QJsonObject{{"marker", marker}}}};
    file.write(QJsonDocument(object).toJson());
}

// Earlier releases kept the flight-service briefings in the application folder; they belong in the
// documents folder, and none may be lost on the way.
TEST(StartUpTest, BriefingsOfTheApplicationFolderMoveToTheDocumentsFolder)
{
    test::TempDir documents;
    test::TempDir appData;
    const QString oldFolder = appData.filePath(QStringLiteral("fss_briefings"));
    const QString newFolder = documents.filePath(QStringLiteral("fss_briefings"));
    writeBriefingFile(oldFolder, QStringLiteral("fss_KPAO_KSQL.json"), QStringLiteral("moved"));
    writeBriefingFile(oldFolder, QStringLiteral("fss_KPAO_KSQL.pdf"), QStringLiteral("pdf"));
    // One route saved in both places: the one in the documents folder stays, the other is kept.
    writeBriefingFile(oldFolder, QStringLiteral("fss_KSEA_KBFI.json"), QStringLiteral("older place"));
    writeBriefingFile(newFolder, QStringLiteral("fss_KSEA_KBFI.json"), QStringLiteral("documents"));

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        test::runTask(migrateDataFolders(documents.path(), appData.path()));
        const FssBriefingCache cache(documents.path(), Clock::system());
        ASSERT_TRUE(cache.load(QStringLiteral("KPAO"), QStringLiteral("KSQL")));
        EXPECT_EQ(cache.load(QStringLiteral("KPAO"), QStringLiteral("KSQL"))->response.value("marker").toString(), QStringLiteral("moved"));
        EXPECT_TRUE(cache.loadPdf(QStringLiteral("KPAO"), QStringLiteral("KSQL")));
        EXPECT_EQ(cache.load(QStringLiteral("KSEA"), QStringLiteral("KBFI"))->response.value("marker").toString(), QStringLiteral("documents"));
        EXPECT_FALSE(QFile::exists(QDir(oldFolder).filePath(QStringLiteral("fss_KPAO_KSQL.json"))));
        EXPECT_EQ(FssBriefingCache(appData.path(), Clock::system()).load(QStringLiteral("KSEA"), QStringLiteral("KBFI"))->response.value("marker").toString(),
                  QStringLiteral("older place"));
    }
}

} // namespace
} // namespace qm
