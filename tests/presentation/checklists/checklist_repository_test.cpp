#include "data/checklists/checklist_repository.h"

#include "presentation/checklists/checklist_test_backend.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>

namespace qm {
namespace {

using Answer = test::FakeConvexBackend::Answer;

// Every write, as it answers and as it fails: the backend's function it calls, the line logged
// once it is done, and the words of its failure.
TEST(ChecklistRepositoryTest, EachWriteSaysWhatItDidOrWhatFailed)
{
    struct Case {
        QString function;
        std::function<QCoro::Task<std::optional<QString>>(ChecklistRepository&)> write; // the failure's message, if any
        QString done; // logged on success; empty where nothing is
        QString failure;
    };
    const auto failureOf = [](auto result) -> std::optional<QString> {
        return result.isFailure() ? std::optional<QString>(result.failure().message()) : std::nullopt;
    };
    const std::vector<Case> cases = {
        {"checklists:create",
         [&](ChecklistRepository& r) -> QCoro::Task<std::optional<QString>> {
             co_return failureOf(co_await r.createChecklist("Run-up", ChecklistCategory::preflight, {}, false));
         },
         "Created checklist c9", "Failed to create checklist: "},
        {"checklists:update",
         [&](ChecklistRepository& r) -> QCoro::Task<std::optional<QString>> {
             co_return failureOf(co_await r.updateChecklist("c9", "Run-up", ChecklistCategory::preflight, {}, false));
         },
         "Updated checklist c9", "Failed to update checklist: "},
        {"checklists:remove",
         [&](ChecklistRepository& r) -> QCoro::Task<std::optional<QString>> { co_return failureOf(co_await r.deleteChecklist("c9")); },
         "Deleted checklist c9", "Failed to delete checklist: "},
        {"checklists:duplicate",
         [&](ChecklistRepository& r) -> QCoro::Task<std::optional<QString>> { co_return failureOf(co_await r.duplicateChecklist("c1")); },
         "Duplicated checklist c1 -> c9", "Failed to duplicate checklist: "},
        {"checklists:startRun",
         [&](ChecklistRepository& r) -> QCoro::Task<std::optional<QString>> { co_return failureOf(co_await r.startRun("c1")); },
         "Started run c9 for c1", "Failed to start checklist run: "},
        {"checklists:completeItem",
         [&](ChecklistRepository& r) -> QCoro::Task<std::optional<QString>> { co_return failureOf(co_await r.completeItem("a", "run1")); },
         "", "Failed to complete item: "},
        {"checklists:completeRun",
         [&](ChecklistRepository& r) -> QCoro::Task<std::optional<QString>> { co_return failureOf(co_await r.completeRun("c9")); },
         "Completed run c9", "Failed to complete run: "},
    };
    for (const Case& c : cases) {
        test::ChecklistBackend world;
        ChecklistRepository repository(*world.convex, world.clock);
        world.backend.script(c.function, {Answer::success(QStringLiteral("c9")), Answer::failure(QStringLiteral("down"))});
        {
            test::LogCapture log;
            EXPECT_EQ(test::runTask(c.write(repository)), std::nullopt) << c.function.toStdString();
            if (!c.done.isEmpty()) {
                EXPECT_TRUE(log.contains(QStringLiteral("ChecklistRepository: ") + c.done)) << c.function.toStdString();
            }
        }
        test::LogCapture log;
        const std::optional<QString> failure = test::runTask(c.write(repository));
        ASSERT_TRUE(failure.has_value()) << c.function.toStdString();
        EXPECT_TRUE(failure->startsWith(c.failure)) << failure->toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("ChecklistRepository: Error "))) << c.function.toStdString();
        EXPECT_EQ(world.backend.count(c.function), 2) << c.function.toStdString();
        world.server.waitUntilQuiet(300);
    }
}

} // namespace
} // namespace qm
