#include "core/preferences/preferences_store.h"
#include "data/pads/scratchpad_pads_repository.h"
#include "data/sync/sync_test_fixture.h"
#include "presentation/pads/pad_list_screen.h"
#include "presentation/pads/scratchpad_pads_bloc.h"
#include "presentation/pads/text_pad_screen.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

namespace qm {
namespace {

using Answer = test::FakeConvexBackend::Answer;
using test::waitUntil;

class ScratchpadPadsTest : public test::SyncTestFixture {
protected:
    ScratchpadPadsTest() : m_preferences(QDir(m_dir.path()).filePath(QStringLiteral("prefs.json"))) {}

    ScratchpadPadsRepository repository() { return ScratchpadPadsRepository(*m_convex, *m_cache, *m_sync, m_clock); }
    std::vector<ScratchpadPad> pads()
    {
        ScratchpadPadsRepository repo = repository();
        return run(repo.listPads()).value();
    }
    QString createPad(const QString& name, PadTemplate t, const QString& content = {})
    {
        ScratchpadPadsRepository repo = repository();
        return run(repo.createPad(name, t, content)).value();
    }
    std::unique_ptr<ScratchpadPadsBloc> loadedBloc()
    {
        auto bloc = std::make_unique<ScratchpadPadsBloc>(repository(), m_preferences, m_clock);
        m_requestsBefore = m_backend.count(QStringLiteral("scratchpads:list"));
        bloc->add(LoadPads{});
        EXPECT_TRUE(waitUntil([&] { return bloc->state().status == PadsStatus::loaded || bloc->state().status == PadsStatus::error; }));
        return bloc;
    }

    PreferencesStore m_preferences;
    int m_requestsBefore = 0;
};

TEST_F(ScratchpadPadsTest, AnEmptyBackendListDeletesSyncedRowsAndKeepsPendingOnes)
{
    m_backend.script(QStringLiteral("scratchpads:list"),
                     {Answer::success(QJsonArray{QJsonObject{{"_id", "srv1"}, {"clientId", "p1"}, {"name", "Synced"}, {"template", "atis"}}})});
    ScratchpadPadsRepository repo = repository();
    ASSERT_TRUE(run(repo.refreshFromServer()));
    const QString pending = createPad(QStringLiteral("Pending"), PadTemplate::craft);
    ASSERT_EQ(pads().size(), 2u);
    m_backend.script(QStringLiteral("scratchpads:list"), {Answer::success(QJsonArray{})});
    ASSERT_TRUE(run(repo.refreshFromServer()));
    const auto left = pads();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, pending);
}

TEST_F(ScratchpadPadsTest, ALocalEditSurvivesAStaleRefresh)
{
    m_backend.script(QStringLiteral("scratchpads:list"),
                     {Answer::success(QJsonArray{QJsonObject{{"_id", "srv1"}, {"clientId", "p1"}, {"name", "Old"}, {"content", "old"},
                                                             {"template", "text"}, {"updatedAt", 1000}}})});
    ScratchpadPadsRepository repo = repository();
    ASSERT_TRUE(run(repo.refreshFromServer()));
    ASSERT_TRUE(run(repo.updatePad(QStringLiteral("p1"), QStringLiteral("new"))).isSuccess());
    ASSERT_TRUE(run(repo.refreshFromServer()));
    const Result<ScratchpadPad> pad = run(repo.getPad(QStringLiteral("p1")));
    ASSERT_TRUE(pad.isSuccess());
    EXPECT_EQ(pad.value().content, QStringLiteral("new"));
    EXPECT_EQ(pad.value().padTemplate, PadTemplate::text);
}

TEST_F(ScratchpadPadsTest, LegacyTextBecomesOneNotesPadOnceAndBlankLegacyNone)
{
    m_backend.script(QStringLiteral("scratchpads:list"), {Answer::success(QJsonArray{})});
    m_backend.script(QStringLiteral("scratchpad:get"), {Answer::success(QJsonObject{{"content", "   "}})});
    auto blank = loadedBloc();
    EXPECT_TRUE(blank->state().pads.empty());
    blank->close();

    m_backend.script(QStringLiteral("scratchpad:get"), {Answer::success(QJsonObject{{"content", " KSEA 1200Z \n"}})});
    auto bloc = loadedBloc();
    ASSERT_EQ(bloc->state().pads.size(), 1u);
    EXPECT_EQ(bloc->state().pads[0].name, QStringLiteral("Notes"));
    EXPECT_EQ(bloc->state().pads[0].padTemplate, PadTemplate::text);
    EXPECT_EQ(bloc->state().pads[0].content, QStringLiteral(" KSEA 1200Z \n"));

    // Deleting the migrated pad never brings it back: the copy is made once per pilot.
    bloc->add(DeletePad{bloc->state().pads[0].id});
    ASSERT_TRUE(waitUntil([&] { return bloc->state().pads.empty() && bloc->state().status == PadsStatus::loaded; }));
    const int legacyReads = m_backend.count(QStringLiteral("scratchpad:get"));
    auto again = loadedBloc();
    EXPECT_TRUE(again->state().pads.empty());
    EXPECT_EQ(m_backend.count(QStringLiteral("scratchpad:get")), legacyReads);
    bloc->close();
    again->close();
}

TEST_F(ScratchpadPadsTest, OfflineWithAnEmptyCacheGoesFromLoadingToLoaded)
{
    m_backend.script(QStringLiteral("scratchpads:list"), {Answer::failure(QStringLiteral("offline"))});
    ScratchpadPadsBloc bloc(repository(), m_preferences, m_clock);
    std::vector<PadsStatus> seen;
    QObject::connect(&bloc, &BlocBase::stateChanged, [&] { seen.push_back(bloc.state().status); });
    bloc.add(LoadPads{});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().status == PadsStatus::loaded; }));
    EXPECT_EQ(seen, (std::vector<PadsStatus>{PadsStatus::loading, PadsStatus::loaded}));
    bloc.close();
}

TEST_F(ScratchpadPadsTest, ThreeKeysInASecondMakeOneSaveAfterTheLastAndClosingSavesAtOnce)
{
    const QString id = createPad(QStringLiteral("Text Note"), PadTemplate::text);
    auto* screen = new TextPadScreen(pads()[0], repository(), m_clock);
    screen->show();
    QApplication::processEvents();
    for (const char* key : {"a", "b", "c"}) {
        QTest::keyClicks(screen->editor(), QString::fromLatin1(key));
        m_clock.advance(400);
    }
    ScratchpadPadsRepository repo = repository();
    EXPECT_EQ(run(repo.getPad(id)).value().content, QString());
    m_clock.advance(800); // 1.2 s after the last key
    ASSERT_TRUE(waitUntil([&] { return run(repo.getPad(id)).value().content == QStringLiteral("abc"); }));
    EXPECT_FALSE(screen->isDirty());
    QTest::keyClicks(screen->editor(), QStringLiteral("d"));
    m_clock.advance(500);
    delete screen; // closing writes at once
    EXPECT_EQ(run(repo.getPad(id)).value().content, QStringLiteral("abcd"));
}

TEST_F(ScratchpadPadsTest, AgesReadAsAPilotSaysThem)
{
    const qint64 minute = 60'000;
    EXPECT_EQ(PadListScreen::relativeAge(-5000), QStringLiteral("just now"));
    EXPECT_EQ(PadListScreen::relativeAge(5 * minute), QStringLiteral("5m ago"));
    EXPECT_EQ(PadListScreen::relativeAge(90 * minute), QStringLiteral("1h ago"));
    EXPECT_EQ(PadListScreen::relativeAge(25 * 60 * minute), QStringLiteral("1d ago"));
    EXPECT_EQ(PadListScreen::relativeAge(2 * 24 * 60 * minute), QStringLiteral("2d ago"));
}

TEST_F(ScratchpadPadsTest, ANewHoldingPadIsListedFirstAsJustNow)
{
    m_backend.script(QStringLiteral("scratchpads:list"), {Answer::failure(QStringLiteral("offline"))});
    createPad(QStringLiteral("Older"), PadTemplate::atis);
    m_clock.advance(2 * 3600 * 1000);
    ScratchpadPadsBloc bloc(repository(), m_preferences, m_clock);
    PadListScreen screen(bloc, m_clock);
    screen.resize(600, 500);
    screen.show();
    bloc.add(CreatePad{QStringLiteral("Holding"), PadTemplate::hold});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().lastCreatedId.has_value(); }));
    QApplication::processEvents();
    ASSERT_EQ(bloc.state().pads.size(), 2u);
    const ScratchpadPad& first = bloc.state().pads[0];
    EXPECT_EQ(first.name, QStringLiteral("Holding"));
    auto* subtitle = screen.findChild<QLabel*>(QStringLiteral("pad_subtitle_") + first.id);
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->text(), QStringLiteral("Holding · just now"));
    auto* older = screen.findChild<QLabel*>(QStringLiteral("pad_subtitle_") + bloc.state().pads[1].id);
    EXPECT_EQ(older->text(), QStringLiteral("ATIS · 2h ago"));
    bloc.close();
}

} // namespace
} // namespace qm
