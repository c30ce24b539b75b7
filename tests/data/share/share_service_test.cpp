#include "data/share/share_service.h"

#include "platform/share/share_exception.h"
#include "support/recording_share_sink.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace qm;

namespace {

struct ShareServiceFixture {
    test::TempDir dir;
    test::RecordingShareSink* sink = nullptr;
    std::unique_ptr<ShareService> service;

    explicit ShareServiceFixture(QString tempDirectory = {})
    {
        auto recording = std::make_unique<test::RecordingShareSink>();
        sink = recording.get();
        service = std::make_unique<ShareService>(tempDirectory.isEmpty() ? dir.path() : tempDirectory, std::move(recording));
    }

    QStringList filesInTemp() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

} // namespace

TEST(ShareServiceTest, SanitizeFileNameKeepsLettersDigitsDotsAndHyphens)
{
    const std::pair<const char*, const char*> cases[] = {
        {"N12345", "N12345"},
        {"KSFO KLAX", "KSFO_KLAX"},
        {"  KSFO / KLAX  ", "KSFO_KLAX"},
        {"A__B", "A_B"},
        {"My Route #2", "My_Route_2"},
        {"Émile", "mile"},
        {"Zürich", "Z_rich"},
        {"___", "export"},
        {"", "export"},
        {"v1.2-rc3", "v1.2-rc3"},
        {"../x.pdf", ".._x.pdf"},
        {"N1 ✈ KPAO", "N1_KPAO"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(ShareService::sanitizeFileName(QString::fromUtf8(input)), QString::fromUtf8(expected)) << input;
    }
}

TEST(ShareServiceTest, SharingOneExportTwiceLeavesOneFileWithTheLatestBytes)
{
    ShareServiceFixture f;
    test::runTask(f.service->shareBytes("first version", QStringLiteral("quillmarsh_wb_N12345.pdf"),
                                        QStringLiteral("application/pdf"), QStringLiteral("Weight & Balance N12345")));
    test::runTask(f.service->shareBytes("second", QStringLiteral("quillmarsh_wb_N12345.pdf"), QStringLiteral("application/pdf"),
                                        QStringLiteral("Weight & Balance N12345")));

    EXPECT_EQ(f.filesInTemp(), QStringList{QStringLiteral("quillmarsh_wb_N12345.pdf")});
    QFile file(f.dir.filePath(QStringLiteral("quillmarsh_wb_N12345.pdf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("second"));

    ASSERT_EQ(f.sink->shares.size(), 2u);
    const auto& last = f.sink->shares.back();
    EXPECT_EQ(last.fileBytes, QByteArray("second"));
    EXPECT_EQ(last.content.subject, QStringLiteral("Weight & Balance N12345"));
    ASSERT_TRUE(last.content.file.has_value());
    EXPECT_EQ(last.content.file->path, f.dir.filePath(QStringLiteral("quillmarsh_wb_N12345.pdf")));
    EXPECT_EQ(last.content.file->mimeType, QStringLiteral("application/pdf"));
    EXPECT_FALSE(last.content.text.has_value());
}

TEST(ShareServiceTest, ShareFileSendsNoTextAndShareTextNoFile)
{
    ShareServiceFixture f;
    const QString path = f.dir.write(QStringLiteral("track.gpx"), "<gpx/>");
    test::runTask(f.service->shareFile(path, QStringLiteral("application/gpx+xml"), QStringLiteral("Flight track KPAO -> KSQL")));
    test::runTask(f.service->shareText(QStringLiteral("quillmarsh://wp/abc"), QStringLiteral("Quillmarsh waypoint Home")));

    ASSERT_EQ(f.sink->shares.size(), 2u);
    const ShareContent expectedFile{QStringLiteral("Flight track KPAO -> KSQL"), std::nullopt,
                                    SharedFile{path, QStringLiteral("application/gpx+xml")}};
    EXPECT_EQ(f.sink->shares[0].content, expectedFile);
    const ShareContent expectedText{QStringLiteral("Quillmarsh waypoint Home"), QStringLiteral("quillmarsh://wp/abc"), std::nullopt};
    EXPECT_EQ(f.sink->shares[1].content, expectedText);
}

TEST(ShareServiceTest, ShareBytesRefusesANameThatIsNotOnePlainFileName)
{
    // The parent folder gets a file of the same name first, to show nothing is written there.
    test::TempDir parent;
    const QString tempDirectory = parent.mkdir(QStringLiteral("tmp"));
    ShareServiceFixture f(tempDirectory);
    const char* names[] = {"", ".", "..", "../x.pdf", "sub/x.pdf", "..\\x.pdf", "C:x.pdf", "/etc/x.pdf"};
    for (const char* name : names) {
        const auto error = test::exceptionOf<ShareFileNameError>(
            f.service->shareBytes("bytes", QString::fromUtf8(name), QStringLiteral("application/pdf"), QStringLiteral("s")));
        ASSERT_TRUE(error.has_value()) << name;
        EXPECT_FALSE(error->message().isEmpty());
    }
    EXPECT_TRUE(f.sink->shares.empty());
    EXPECT_TRUE(QDir(tempDirectory).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(QFile::exists(parent.filePath(QStringLiteral("x.pdf"))));

    // A sanitised name passes unchanged.
    const QString sanitised = QStringLiteral("quillmarsh_navlog_") + ShareService::sanitizeFileName(QStringLiteral("../x")) +
                              QStringLiteral(".pdf");
    test::runTask(f.service->shareBytes("ok", sanitised, QStringLiteral("application/pdf"), QStringLiteral("NavLog ../x")));
    ASSERT_EQ(f.sink->shares.size(), 1u);
    EXPECT_EQ(f.sink->shares[0].content.file->path, QDir(tempDirectory).filePath(sanitised));
}

TEST(ShareServiceTest, WriteAndShareSheetFailuresReachTheCaller)
{
    test::TempDir dir;
    ShareServiceFixture missing(dir.filePath(QStringLiteral("no_such_folder")));
    const auto writeError = test::exceptionOf<ShareException>(
        missing.service->shareBytes("bytes", QStringLiteral("a.pdf"), QStringLiteral("application/pdf"), QStringLiteral("s")));
    ASSERT_TRUE(writeError.has_value());
    EXPECT_TRUE(writeError->message().contains(QStringLiteral("a.pdf")));
    EXPECT_TRUE(missing.sink->shares.empty());

    ShareServiceFixture failing;
    failing.sink->failWith = QStringLiteral("The share sheet could not open.");
    const auto sheetError =
        test::exceptionOf<ShareException>(failing.service->shareText(QStringLiteral("t"), QStringLiteral("s")));
    ASSERT_TRUE(sheetError.has_value());
    EXPECT_EQ(sheetError->message(), QStringLiteral("The share sheet could not open."));
}
