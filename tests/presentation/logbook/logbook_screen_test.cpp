#include "presentation/logbook/logbook_screen.h"

#include "presentation/common/app_theme.h"
#include "presentation/logbook/logbook_currency_tab.h"
#include "presentation/logbook/logbook_flights_tab.h"
#include "presentation/logbook/logbook_import_preview.h"
#include "presentation/logbook/logbook_screen_rig.h"
#include "presentation/preferences/preferences_bloc.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace qm {
namespace {

using Answer = test::FakeConvexBackend::Answer;

class LogbookScreenTest : public test::LogbookScreenRig {
protected:
    ~LogbookScreenTest() override { LogbookScreen::setFilePicker({}); LogbookCurrencyTab::setDatePicker({}); }

    LogbookScreen& screen(PreferencesBloc* preferences = nullptr)
    {
        if (!m_screen) {
            m_screen = new LogbookScreen(bloc(), preferences, m_share.get(), m_clock, &m_window);
            m_screen->resize(m_window.size());
            m_window.show();
        }
        return *m_screen;
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_shareDir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    void pickFile(const QString& path)
    {
        LogbookScreen::setFilePicker([path](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return path; });
    }
    static QByteArray csv(int flights, int badRows, int firstYear = 2024)
    {
        QByteArray text = "Date,Aircraft,Type,From,To,Total Time\n";
        for (int i = 0; i < flights; ++i) {
            text += QStringLiteral("%1,N%2AB,C172,KPAO,KSQL,1.%3\n").arg(QDate(firstYear, 1, 1).addDays(i).toString(Qt::ISODate)).arg(100 + i).arg(i % 10).toUtf8();
        }
        for (int i = 0; i < badRows; ++i) {
            text += "not a date,N1,C172,KPAO,KSQL,1.0\n";
        }
        return text;
    }

    LogbookScreen* m_screen = nullptr;
};

TEST_F(LogbookScreenTest, OfflineAndEmptyShowsTheNoteWithoutTheBanner)
{
    goOffline();
    screen();
    loadAndSettle();
    EXPECT_TRUE(find<QLabel>(QStringLiteral("key_logbook_offline_note"))->isVisible());
    EXPECT_TRUE(find<QLabel>(QStringLiteral("key_logbook_offline_explanation"))->isVisible());
    // The banner is the strip above the tabs, not the label in the empty state.
    for (QWidget* w : m_window.findChildren<QWidget*>(QStringLiteral("key_logbook_offline_note"))) {
        if (!w->inherits("QLabel")) {
            EXPECT_FALSE(w->isVisible());
        }
    }
}

TEST_F(LogbookScreenTest, OfflineWithEntriesShowsTheBanner)
{
    run(m_cache->cacheLogbookEntries({serverEntry(QStringLiteral("s1"), QDate(2025, 1, 2))}));
    goOffline();
    screen();
    loadAndSettle();
    bool banner = false;
    for (QWidget* w : m_window.findChildren<QWidget*>(QStringLiteral("key_logbook_offline_note"))) {
        banner = banner || (!w->inherits("QLabel") && w->isVisible());
    }
    EXPECT_TRUE(banner);
}

TEST_F(LogbookScreenTest, AFailedTrackFetchSaysSo)
{
    m_backend.script(LogbookRepositoryImpl::kTrackFunction, {Answer::failure(QStringLiteral("offline"))});
    screen();
    LogbookEntry entry;
    entry.id = QStringLiteral("s1");
    entry.hasTrack = true;
    run(screen().openTrack(entry));
    EXPECT_EQ(snack(), QStringLiteral("Track unavailable — check connection"));
}

TEST_F(LogbookScreenTest, AnImportIsAnnouncedOnce)
{
    goOffline();
    screen();
    loadAndSettle();
    std::vector<ImportedFlight> flights;
    for (int i = 0; i < 5; ++i) {
        flights.push_back(importedFlight(QDate(2024, 2, 1).addDays(i)));
    }
    flights.push_back(importedFlight(QDate(2024, 2, 1)));
    flights.push_back(importedFlight(QDate(2024, 2, 2)));
    bloc().add(ImportFlights{flights});
    ASSERT_TRUE(test::waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("Imported 5 flights (2 duplicates skipped)"));
    m_messages->hideMessage();
    m_clock.advance(3000);
    QTest::qWait(100);
    EXPECT_EQ(snack(), QString());
}

TEST_F(LogbookScreenTest, AHeaderOnlyFileHasNothingToImport)
{
    goOffline();
    screen();
    loadAndSettle();
    pickFile(writeFile(QStringLiteral("empty.csv"), "Date,Aircraft,From,To,Total Time\n"));
    QCoro::Task<void> task = screen().importLogbook();
    ASSERT_TRUE(test::waitUntil([&] { return find<QLabel>(QStringLiteral("key_nothing_to_import_text")) != nullptr; }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("key_nothing_to_import_text"))->text(), QStringLiteral("No flights were found in that file."));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("key_nothing_to_import_ok")), Qt::LeftButton);
    test::runTask(std::move(task));
    EXPECT_TRUE(bloc().state().entries.empty());
}

TEST_F(LogbookScreenTest, TwelveBadRowsShowTheFirstEight)
{
    goOffline();
    screen();
    loadAndSettle();
    pickFile(writeFile(QStringLiteral("bad.csv"), csv(0, 12)));
    QCoro::Task<void> task = screen().importLogbook();
    ASSERT_TRUE(test::waitUntil([&] { return find<QLabel>(QStringLiteral("key_nothing_to_import_text")) != nullptr; }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("key_nothing_to_import_text"))->text().split('\n').size(), 8);
    QTest::mouseClick(find<QPushButton>(QStringLiteral("key_nothing_to_import_ok")), Qt::LeftButton);
    test::runTask(std::move(task));
}

// Read and parsed off the UI thread with the buttons disabled; the preview's confirm imports.
TEST_F(LogbookScreenTest, ThirtyFlightsAndTwoBadRowsArePreviewedThenImported)
{
    goOffline();
    screen();
    loadAndSettle();
    pickFile(writeFile(QStringLiteral("thirty.csv"), csv(30, 2)));
    QCoro::Task<void> task = screen().importLogbook();
    EXPECT_TRUE(screen().isBusy());
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("key_import_logbook"))->isEnabled());
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("key_export_logbook_csv"))->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return find<QPushButton>(QStringLiteral("key_confirm_import")) != nullptr; }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("key_import_title"))->text(), QStringLiteral("Import 30 flights"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("key_import_skipped"))->text(), QStringLiteral("2 row(s) could not be parsed and will be skipped:"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("key_import_problems"))->text().split('\n').size(), 2);
    EXPECT_EQ(find<QPushButton>(QStringLiteral("key_confirm_import"))->text(), QStringLiteral("Import 30"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("key_confirm_import")), Qt::LeftButton);
    test::runTask(std::move(task));
    ASSERT_TRUE(test::waitUntil([&] { return bloc().state().entries.size() == 30 && !screen().isBusy(); }));
    EXPECT_TRUE(find<QToolButton>(QStringLiteral("key_import_logbook"))->isEnabled());
    EXPECT_EQ(snack(), QStringLiteral("Imported 30 flights"));
}

TEST_F(LogbookScreenTest, ThePreviewSummarySortsTheDates)
{
    LogbookImportResult result;
    result.format = LogbookImportFormat::flatCsv;
    for (const QDate date : {QDate(2024, 12, 31), QDate(2019, 5, 1), QDate(2021, 7, 4)}) {
        result.flights.push_back(importedFlight(date));
    }
    EXPECT_EQ(LogbookImportPreview::summaryLine(result), QStringLiteral("CSV logbook · 2019-05-01 to 2024-12-31 · 4.5 hours"));
}

TEST_F(LogbookScreenTest, AFileThatIsNotUtf8CannotBeRead)
{
    goOffline();
    screen();
    loadAndSettle();
    pickFile(writeFile(QStringLiteral("latin1.csv"), QByteArray("Date,Aircraft,From,To,Total Time\n2024-01-01,N1,K\xE9,KSQL,1.0\n")));
    run(screen().importLogbook());
    EXPECT_EQ(snack(), QStringLiteral("Could not read that file"));
    EXPECT_FALSE(screen().isBusy());
    EXPECT_TRUE(bloc().state().entries.empty());
}

TEST_F(LogbookScreenTest, TheExportHoldsEveryEntryWhateverTheFilter)
{
    run(m_cache->cacheLogbookEntries({serverEntry(QStringLiteral("s1"), QDate(2024, 1, 2)), serverEntry(QStringLiteral("s2"), QDate(2023, 1, 3))}));
    goOffline();
    m_clock.setNowMs(QDateTime(QDate(2025, 3, 7), QTime(12, 0)).toMSecsSinceEpoch());
    screen();
    loadAndSettle();
    QTest::mouseClick(find<QPushButton>(QStringLiteral("key_logbook_year_2024")), Qt::LeftButton);
    run(screen().exportCsv());
    ASSERT_EQ(m_sink->shares.size(), 1u);
    EXPECT_TRUE(m_sink->shares[0].content.file->path.endsWith(QStringLiteral("quillmarsh_logbook_20250307.csv")));
    EXPECT_EQ(m_sink->shares[0].content.file->mimeType, QStringLiteral("text/csv"));
    EXPECT_EQ(QString::fromUtf8(m_sink->shares[0].fileBytes).trimmed().split('\n').size(), 3);
}

TEST_F(LogbookScreenTest, AFailedExportSaysWhy)
{
    goOffline();
    screen();
    loadAndSettle();
    m_sink->failWith = QStringLiteral("no share sheet");
    run(screen().exportCsv());
    EXPECT_TRUE(snack().startsWith(QStringLiteral("Could not export the logbook: "))) << snack().toStdString();
    EXPECT_TRUE(find<QToolButton>(QStringLiteral("key_export_logbook_csv"))->isEnabled());
}

TEST_F(LogbookScreenTest, AnEmptyLogbookTotalsZero)
{
    goOffline();
    screen();
    loadAndSettle();
    EXPECT_EQ(find<QLabel>(QStringLiteral("key_total_flight_time_total_time"))->text(), QStringLiteral("0.0h"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("key_total_flight_time_pic"))->text(), QStringLiteral("0.0h"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("key_total_landings_total_landings"))->text(), QStringLiteral("0"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("key_total_summary_total_flights"))->text(), QStringLiteral("0"));
}

class LogbookCurrencyTabTest : public test::LogbookScreenRig {
protected:
    ~LogbookCurrencyTabTest() override { LogbookCurrencyTab::setDatePicker({}); }

    // Every write the holder sent has been answered, so no request outlives the test.
    void settleWrites(int writes)
    {
        EXPECT_TRUE(test::waitUntil([&] {
            return m_backend.count(QStringLiteral("preferences:update")) >= writes && m_preferences.state().status != PreferencesStatus::saving;
        }));
        QTest::qWait(50);
    }
    PreferencesBloc m_preferences{*m_convex, m_clock};
};

TEST_F(LogbookCurrencyTabTest, APickedFlightReviewChangesTheRowAndTheCheckTogether)
{
    m_backend.handle(QStringLiteral("preferences:update"), [](const QJsonObject&) { return Answer::success(); });
    auto* tab = new LogbookCurrencyTab(&m_preferences, m_clock, &m_window);
    m_window.show();
    const auto reviewDetail = [&] {
        for (QLabel* label : tab->findChildren<QLabel*>(QStringLiteral("currency_detail"))) {
            if (label->parentWidget()->property("checkName").toString() == QStringLiteral("Flight Review")) {
                return label;
            }
        }
        return static_cast<QLabel*>(nullptr);
    };
    EXPECT_EQ(find<QLabel>(QStringLiteral("key_flight_review_date_value"))->text(), QStringLiteral("Not set"));
    ASSERT_NE(reviewDetail(), nullptr);
    EXPECT_EQ(reviewDetail()->text(), QStringLiteral("No date recorded"));
    EXPECT_EQ(reviewDetail()->property("statusColor").toString(), QColor::fromRgba(AppTheme::error).name());

    const QDate picked = QDateTime::fromMSecsSinceEpoch(m_clock.nowMs()).date().addMonths(-2);
    LogbookCurrencyTab::setDatePicker([picked](QWidget*, QDate, QDate, QDate) -> QCoro::Task<std::optional<QDate>> { co_return picked; });
    QTest::mouseClick(find<QWidget>(QStringLiteral("key_flight_review_date")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return find<QLabel>(QStringLiteral("key_flight_review_date_value"))->text() == picked.toString(Qt::ISODate); }));
    EXPECT_NE(reviewDetail()->text(), QStringLiteral("No date recorded"));
    settleWrites(1);
}

TEST_F(LogbookCurrencyTabTest, AnUnofferedWindowShowsAs24AndAChoiceSendsOnlyTheWindow)
{
    std::vector<QJsonObject> sent;
    m_backend.handle(QStringLiteral("preferences:update"), [&](const QJsonObject& args) {
        sent.push_back(args);
        return Answer::success();
    });
    m_preferences.add(UpdatePilotDates{std::nullopt, std::nullopt, 36});
    auto* tab = new LogbookCurrencyTab(&m_preferences, m_clock, &m_window);
    m_window.show();
    ASSERT_TRUE(test::waitUntil([&] { return m_preferences.state().preferences.medicalValidityMonths == 36; }));
    auto* validity = tab->findChild<QComboBox*>(QStringLiteral("key_medical_validity"));
    EXPECT_EQ(validity->currentText(), QStringLiteral("24 mo"));
    sent.clear();
    validity->setCurrentIndex(2);
    Q_EMIT validity->activated(2);
    ASSERT_TRUE(test::waitUntil([&] { return !sent.empty(); }));
    EXPECT_EQ(m_preferences.state().preferences.medicalValidityMonths, 12);
    EXPECT_TRUE(sent.back().contains(QStringLiteral("medicalValidityMonths")));
    EXPECT_FALSE(sent.back().contains(QStringLiteral("medicalDate")));
    EXPECT_FALSE(sent.back().contains(QStringLiteral("flightReviewDate")));
    settleWrites(2);
}

} // namespace
} // namespace qm
