/*
 * Tests the share sheet with its two ways out to the desktop, opening a file and choosing a save
 * path, replaced by recording functions. A file offers Open and Save As, a text offers Copy, and
 * each action reports its result in the sheet's status line. The sink wraps the sheet in a task
 * that ends when the sheet closes, and throws when there is no window to show it in.
 */
#include "presentation/share/share_sheet.h"

#include "platform/share/share_exception.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/share/share_sheet_sink.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Desktop actions that record instead of reaching the system.
struct RecordedShareActions {
    // The functions made by actions() capture this object, so it has to outlive every sheet or
    // sink they are given to; the tests declare it first.
    std::vector<QUrl> opened;
    // Read at the moment of the call, so a test can change the outcome after the sheet was built.
    bool openSucceeds = true;
    QString suggested;
    std::function<void(const QString&)> chosen;

    ShareSheet::Actions actions()
    {
        ShareSheet::Actions a;
        a.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return openSucceeds;
        };
        a.chooseSavePath = [this](QWidget*, const QString& suggestedPath, std::function<void(const QString&)> callback) {
            suggested = suggestedPath;
            // Keeps the callback instead of running it, which leaves the test to decide when, and
            // with which path, the choice is made.
            chosen = std::move(callback);
        };
        return a;
    }
};

QString labelText(const QWidget& sheet, const char* name)
{
    const auto* label = sheet.findChild<QLabel*>(QString::fromLatin1(name));
    // A missing label gives a text that no expectation matches, so the test fails with a readable
    // message instead of crashing on a null pointer.
    return label ? label->text() : QStringLiteral("<missing>");
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives empty bytes, the same as an empty file, so this only
    // proves something against non-empty contents.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ShareSheetTest, AFileShowsItsNameAndOpensWithTheDefaultApplication)
{
    test::TempDir dir;
    const QString path = dir.write(QStringLiteral("quillmarsh_wb_N12345.pdf"), QByteArray(2048, 'x'));
    RecordedShareActions recorded;
    ShareSheet sheet(ShareContent{QStringLiteral("Weight & Balance N12345"), std::nullopt, SharedFile{path, QStringLiteral("application/pdf")}},
                     recorded.actions());
    EXPECT_EQ(labelText(sheet, "share_sheet_subject"), QStringLiteral("Weight & Balance N12345"));
    EXPECT_EQ(labelText(sheet, "share_sheet_file_name"), QStringLiteral("quillmarsh_wb_N12345.pdf"));
    // Only the start and the end of the details are fixed, here the type and the size: 2048 bytes
    // read as "2 kB".
    EXPECT_TRUE(labelText(sheet, "share_sheet_file_details").startsWith(QStringLiteral("PDF document"))) << labelText(sheet, "share_sheet_file_details").toStdString();
    EXPECT_TRUE(labelText(sheet, "share_sheet_file_details").endsWith(QStringLiteral("2 kB"))) << labelText(sheet, "share_sheet_file_details").toStdString();
    // There is no text in the content, so no Copy button is made at all.
    EXPECT_EQ(sheet.findChild<QPushButton*>(QStringLiteral("share_sheet_copy")), nullptr);
    EXPECT_FALSE(sheet.findChild<QPushButton*>(QStringLiteral("share_sheet_open"))->toolTip().isEmpty());

    QTest::mouseClick(sheet.findChild<QPushButton*>(QStringLiteral("share_sheet_open")), Qt::LeftButton);
    ASSERT_EQ(recorded.opened.size(), 1u);
    EXPECT_EQ(recorded.opened[0], QUrl::fromLocalFile(path));
    EXPECT_EQ(sheet.statusText(), QStringLiteral("Opened quillmarsh_wb_N12345.pdf."));

    // Enter does the main action; a failure says so in plain words.
    recorded.openSucceeds = false;
    // The key goes to the sheet, not to a button. The second entry in opened shows that the
    // attempt was made although it then failed.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(recorded.opened.size(), 2u);
    EXPECT_EQ(sheet.statusText(), QStringLiteral("No application could open quillmarsh_wb_N12345.pdf. Use Save As… to keep a copy."));
}

TEST(ShareSheetTest, SaveAsCopiesTheFileOverAnExistingOneOrSaysWhyNot)
{
    test::TempDir dir;
    const QString path = dir.write(QStringLiteral("quillmarsh_navlog_KPAO.pdf"), "%PDF new bytes");
    const QString target = dir.write(QStringLiteral("kept.pdf"), "old");
    RecordedShareActions recorded;
    ShareSheet sheet(ShareContent{QStringLiteral("NavLog KPAO"), std::nullopt, SharedFile{path, QStringLiteral("application/pdf")}},
                     recorded.actions());

    QTest::mouseClick(sheet.findChild<QPushButton*>(QStringLiteral("share_sheet_save_as")), Qt::LeftButton);
    // Only the file name is suggested, without the folder the shared file lies in.
    EXPECT_EQ(recorded.suggested, QStringLiteral("quillmarsh_navlog_KPAO.pdf"));
    ASSERT_TRUE(recorded.chosen);
    recorded.chosen(target);
    // Saving goes on after the callback returns. The status line was empty until now, so its first
    // text marks the end of the copy.
    ASSERT_TRUE(test::waitUntil([&] { return !sheet.statusText().isEmpty(); }));
    EXPECT_EQ(sheet.statusText(), QStringLiteral("Saved kept.pdf."));
    EXPECT_EQ(fileBytes(target), QByteArray("%PDF new bytes"));
    // The source is still complete, so the file was copied and not moved.
    EXPECT_EQ(fileBytes(path), QByteArray("%PDF new bytes"));

    // Calls saveTo directly with a folder that does not exist. The task gives false instead of
    // throwing, and the message names the file without its path.
    EXPECT_FALSE(test::runTask(sheet.saveTo(dir.filePath(QStringLiteral("missing/folder/x.pdf")))));
    EXPECT_TRUE(sheet.statusText().startsWith(QStringLiteral("Could not save x.pdf: "))) << sheet.statusText().toStdString();
}

TEST(ShareSheetTest, TextIsShownAndCopiedToTheClipboard)
{
    RecordedShareActions recorded;
    ShareSheet sheet(ShareContent{QStringLiteral("Quillmarsh waypoints (2)"), QStringLiteral("HOME 37.46 -122.11\nFARM 37.50 -122.00"), std::nullopt},
                     recorded.actions());
    EXPECT_EQ(labelText(sheet, "share_sheet_text"), QStringLiteral("HOME 37.46 -122.11\nFARM 37.50 -122.00"));
    EXPECT_EQ(sheet.findChild<QPushButton*>(QStringLiteral("share_sheet_open")), nullptr);
    EXPECT_EQ(sheet.findChild<QPushButton*>(QStringLiteral("share_sheet_save_as")), nullptr);
    // Emptied first, so that text left on the clipboard by something else cannot make the check
    // pass.
    QGuiApplication::clipboard()->clear();
    // The keypad's Enter here, Return in the file test: both trigger the main action, which for
    // text is copying.
    QTest::keyClick(&sheet, Qt::Key_Enter);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("HOME 37.46 -122.11\nFARM 37.50 -122.00"));
    EXPECT_EQ(sheet.statusText(), QStringLiteral("Copied to the clipboard."));
    EXPECT_TRUE(recorded.opened.empty());
}

// Sets done only after the share task has ended. The content is taken by value and so lives in the
// coroutine's frame; sink and done are plain pointers, and what they point to must outlive the
// task.
QCoro::Task<void> shareThrough(ShareSheetSink* sink, ShareContent content, bool* done)
{
    QCoro::Task<void> shared = sink->share(std::move(content));
    co_await std::move(shared);
    *done = true;
}

TEST(ShareSheetSinkTest, OpensTheSheetOverTheHostAndCompletesWhenItCloses)
{
    RecordedShareActions recorded;
    QWidget window;
    window.resize(1000, 700);
    window.show();
    QWidget* host = &window;
    // The function captures the variable host, not its value, so setting it to null further down
    // takes the window away from the same sink.
    ShareSheetSink sink([&host] { return host; }, recorded.actions());

    bool done = false;
    // The coroutine runs at once up to its first wait, so the sheet can be looked up on the next
    // line without processing events.
    auto task = shareThrough(&sink, ShareContent{QStringLiteral("Subject"), QStringLiteral("text"), std::nullopt}, &done);
    auto* sheet = window.findChild<ShareSheet*>(QStringLiteral("share_sheet"));
    ASSERT_NE(sheet, nullptr);
    // The window's size of 1000 by 700 gives the dialog form.
    EXPECT_EQ(window.findChild<AdaptiveSheet*>()->form(), AdaptiveSheet::Form::dialog);
    EXPECT_FALSE(done);
    // Escape closes without sharing, which is no failure.
    QTest::keyClick(window.findChild<AdaptiveSheet*>(), Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return done; }));

    host = nullptr;
    // With no host there is nothing to open, and the failure reaches the caller through the task
    // as a ShareException.
    const auto error = test::exceptionOf<ShareException>(sink.share(ShareContent{QStringLiteral("s"), QStringLiteral("t"), std::nullopt}));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message(), QStringLiteral("There is no window to show the share sheet in."));
}

} // namespace
} // namespace qm
