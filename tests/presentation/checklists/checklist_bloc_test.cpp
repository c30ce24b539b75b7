#include "presentation/checklists/checklist_bloc.h"

#include "presentation/checklists/checklist_test_backend.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QTest>

namespace qm {
namespace {

using Answer = test::FakeConvexBackend::Answer;
using test::waitUntil;

const QString kStartRun = QStringLiteral("checklists:startRun");
const QString kCompleteItem = QStringLiteral("checklists:completeItem");
const QString kCompleteRun = QStringLiteral("checklists:completeRun");

Checklist twoItemChecklist(const QString& id = QStringLiteral("c1"))
{
    Checklist checklist;
    checklist.id = id;
    checklist.name = QStringLiteral("Before Start");
    checklist.items = {{"h", "Cabin", std::nullopt, true}, {"a", "Belts", QStringLiteral("ON"), false}, {"b", "Doors", std::nullopt, false},
                       {"c", "Beacon", std::nullopt, false}};
    return checklist;
}

class ChecklistBlocTest : public ::testing::Test {
protected:
    void SetUp() override { m_bloc = std::make_unique<ChecklistBloc>(*m_world.convex, m_world.clock); }
    void TearDown() override
    {
        m_bloc->close();
        // Calls fired and forgotten finish before the client goes.
        m_world.server.waitUntilQuiet(300);
    }

    const ChecklistState& state() const { return m_bloc->state(); }
    QStringList completedItemsSent() const
    {
        QStringList out;
        for (const QJsonObject& args : m_world.backend.callsTo(kCompleteItem)) {
            out << args.value(QStringLiteral("itemId")).toString();
        }
        return out;
    }

    test::ChecklistBackend m_world;
    std::unique_ptr<ChecklistBloc> m_bloc;
};

// The editor's page owns its holder and closes as soon as the save is reported: the holder must
// not touch itself once its own report has ended it.
TEST_F(ChecklistBlocTest, AHolderEndedByItsSavedReportStopsThere)
{
    for (const bool creating : {true, false}) {
        auto bloc = std::make_unique<ChecklistBloc>(*m_world.convex, m_world.clock);
        m_world.backend.script(QStringLiteral("checklists:create"), {Answer::success(QStringLiteral("c9"))});
        m_world.backend.script(QStringLiteral("checklists:update"), {Answer::success(QJsonValue::Null)});
        bool ended = false;
        QObject::connect(bloc.get(), &BlocBase::stateChanged, [&] {
            if (bloc && bloc->state().status == ChecklistStatus::loaded) {
                bloc.reset();
                ended = true;
            }
        });
        if (creating) {
            bloc->add(CreateChecklist{QStringLiteral("Run-up"), ChecklistCategory::preflight, {}, false});
        } else {
            bloc->add(UpdateChecklist{QStringLiteral("c9"), QStringLiteral("Run-up"), ChecklistCategory::preflight, {}, false});
        }
        ASSERT_TRUE(waitUntil([&] { return ended; })) << (creating ? "create" : "update");
        QTest::qWait(50);
    }
}

TEST_F(ChecklistBlocTest, ANullListLoadsAsNoChecklists)
{
    test::LogCapture log;
    m_bloc->add(LoadChecklists{});
    ASSERT_TRUE(waitUntil([&] { return state().status == ChecklistStatus::loaded; }));
    EXPECT_TRUE(state().checklists.empty());
    EXPECT_TRUE(log.contains(QStringLiteral("ChecklistRepository: Loaded 0 checklists")));
}

TEST_F(ChecklistBlocTest, ANullRunIdIsARunIdAndCompletionsGoOutWithIt)
{
    m_bloc->add(SelectChecklist{twoItemChecklist()});
    ASSERT_TRUE(waitUntil([&] { return state().runState && state().runState->runId; }));
    EXPECT_EQ(*state().runState->runId, QString());
    m_bloc->add(ToggleItemCompletion{QStringLiteral("a")});
    ASSERT_TRUE(waitUntil([&] { return m_world.backend.count(kCompleteItem) == 1; }));
    EXPECT_EQ(m_world.backend.callsTo(kCompleteItem).front().value(QStringLiteral("runId")).toString(), QString());
}

TEST_F(ChecklistBlocTest, TicksMadeBeforeTheRunIdGoOutInOrderWhenItComes)
{
    m_world.backend.script(kStartRun, {Answer::success(QStringLiteral("run1"))});
    m_world.backend.hold(kStartRun);
    m_bloc->add(SelectChecklist{twoItemChecklist()});
    ASSERT_TRUE(waitUntil([&] { return m_world.backend.count(kStartRun) == 1; }));
    for (const char* id : {"c", "b", "a", "b"}) {
        m_bloc->add(ToggleItemCompletion{QString::fromLatin1(id)});
    }
    EXPECT_EQ(state().runState->completedItemIds, (QStringList{"c", "a"}));
    EXPECT_EQ(m_world.backend.count(kCompleteItem), 0);
    m_world.backend.hold(kStartRun, false);
    m_world.server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return m_world.backend.count(kCompleteItem) == 2; }));
    EXPECT_EQ(completedItemsSent(), (QStringList{"c", "a"}));
    EXPECT_EQ(state().runState->runId, QStringLiteral("run1"));
    // The last open item completes the run.
    m_bloc->add(ToggleItemCompletion{QStringLiteral("b")});
    EXPECT_TRUE(state().isRunComplete());
    ASSERT_TRUE(waitUntil([&] { return m_world.backend.count(kCompleteRun) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return m_world.backend.count(kCompleteItem) == 3; }));
}

TEST_F(ChecklistBlocTest, AResetBeforeTheFirstAnswerIgnoresThatAnswer)
{
    m_world.backend.script(kStartRun, {Answer::success(QStringLiteral("old")), Answer::success(QStringLiteral("new"))});
    m_world.backend.hold(kStartRun);
    m_bloc->add(SelectChecklist{twoItemChecklist()});
    ASSERT_TRUE(waitUntil([&] { return m_world.backend.count(kStartRun) == 1; }));
    m_bloc->add(ToggleItemCompletion{QStringLiteral("a")});
    // Same millisecond on purpose: the start time alone would not tell the runs apart.
    m_bloc->add(ResetChecklistRun{});
    EXPECT_TRUE(state().runState->completedItemIds.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return m_world.backend.count(kStartRun) == 2; }));
    m_world.backend.hold(kStartRun, false);
    m_world.server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return state().runState->runId.has_value(); }));
    EXPECT_EQ(*state().runState->runId, QStringLiteral("new"));
    EXPECT_EQ(m_world.backend.count(kCompleteItem), 0);
}

TEST_F(ChecklistBlocTest, DeletingTheSelectedChecklistClearsTheRunAndAnotherKeepsIt)
{
    m_bloc->add(SelectChecklist{twoItemChecklist()});
    ASSERT_TRUE(waitUntil([&] { return state().runState && state().runState->runId; }));
    m_bloc->add(DeleteChecklist{QStringLiteral("other")});
    ASSERT_TRUE(waitUntil([&] { return state().status == ChecklistStatus::loaded && m_world.backend.count("checklists:list") >= 1; }));
    EXPECT_TRUE(state().selectedChecklist.has_value());
    m_bloc->add(DeleteChecklist{QStringLiteral("c1")});
    ASSERT_TRUE(waitUntil([&] { return !state().selectedChecklist.has_value(); }));
    EXPECT_FALSE(state().runState.has_value());
    ASSERT_TRUE(waitUntil([&] { return state().status == ChecklistStatus::loaded && m_world.backend.count("checklists:list") >= 2; }));
}

TEST_F(ChecklistBlocTest, AFailedLoadShowsTheMessageAndStillFollowsTheList)
{
    m_world.backend.script(QStringLiteral("checklists:list"),
                           {Answer::failure(QStringLiteral("down")),
                            Answer::success(QJsonArray{test::checklistJson("c1", "Preflight", "preflight", {})})});
    m_bloc->add(LoadChecklists{});
    ASSERT_TRUE(waitUntil([&] { return state().status == ChecklistStatus::error; }));
    EXPECT_TRUE(state().errorMessage->startsWith(QStringLiteral("Failed to load checklists: ")));
    ASSERT_TRUE(waitUntil([&] { return state().checklists.size() == 1; }));
}

} // namespace
} // namespace qm
