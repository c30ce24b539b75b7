#include "presentation/checklists/checklist_bloc.h"
#include "presentation/checklists/checklist_edit_screen.h"
#include "presentation/checklists/checklist_list_screen.h"
#include "presentation/checklists/checklist_run_screen.h"
#include "presentation/checklists/checklist_test_backend.h"
#include "presentation/common/message_area.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace qm {
namespace {

using test::waitUntil;

ChecklistItem item(const char* id, const char* text) { return {id, text, std::nullopt, false}; }
ChecklistItem header(const char* id, const char* text) { return {id, text, std::nullopt, true}; }

Checklist checklistOf(const char* id, const char* name, ChecklistCategory category, std::vector<ChecklistItem> items,
                      bool isTemplate = false)
{
    Checklist c;
    c.id = id;
    c.name = name;
    c.category = category;
    c.items = std::move(items);
    c.isTemplate = isTemplate;
    return c;
}

// A window with the message area the screens report to, and a page holder for each screen.
class ChecklistScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window.resize(900, 700);
        m_messages = new MessageArea(&m_window);
        m_bloc = std::make_unique<ChecklistBloc>(*m_world.convex, m_world.clock);
    }
    void TearDown() override
    {
        delete m_screen;
        m_bloc->close();
        // Calls fired and forgotten finish before the client goes.
        m_world.server.waitUntilQuiet(300);
    }
    // Closed sheets and replaced rows are gone, so lookups by key find the live ones.
    static void settle()
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <typename S, typename... Args>
    S* show(Args&&... args)
    {
        auto* screen = new S(*m_bloc, std::forward<Args>(args)...);
        screen->setParent(&m_window);
        screen->resize(m_window.size());
        m_screen = screen;
        m_window.show();
        screen->show();
        QApplication::processEvents();
        return screen;
    }
    template <typename T = QWidget>
    T* child(const QString& name) const
    {
        return m_window.findChild<T*>(name);
    }
    QString labelText(const QString& name) const
    {
        const auto* label = child<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }

    test::ChecklistBackend m_world;
    QWidget m_window;
    MessageArea* m_messages = nullptr;
    std::unique_ptr<ChecklistBloc> m_bloc;
    QWidget* m_screen = nullptr;
};

TEST_F(ChecklistScreensTest, SavingChecksTheNameThenTheRows)
{
    auto* screen = show<ChecklistEditScreen>(std::nullopt);
    QTest::mouseClick(child<QToolButton>("key_checklist_save"), Qt::LeftButton);
    EXPECT_TRUE(child<QLabel>("key_checklist_name_error")->isVisible());
    EXPECT_EQ(labelText("key_checklist_name_error"), QStringLiteral("Please enter a name"));
    QTest::keyClicks(child<QLineEdit>("key_checklist_name"), QStringLiteral("  Runup "));
    QTest::mouseClick(child<QToolButton>("key_checklist_save"), Qt::LeftButton);
    EXPECT_EQ(m_messages->text(), QStringLiteral("Please add at least one item"));
    EXPECT_EQ(m_world.backend.count("checklists:create"), 0);
    Q_UNUSED(screen);
}

TEST_F(ChecklistScreensTest, AddingRowsThroughTheDialogsAndDeletingAHeaderKeepsItsItems)
{
    auto* screen = show<ChecklistEditScreen>(std::nullopt);
    screen->openSectionDialog(std::nullopt);
    QApplication::processEvents();
    QTest::keyClicks(child<QLineEdit>("key_section_title"), QStringLiteral("Before start"));
    QTest::mouseClick(child<QPushButton>("key_checklist_dialog_confirm"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->rows().size() == 1; }));
    settle();
    screen->openItemDialog(std::nullopt);
    QApplication::processEvents();
    // Blanks do nothing; the dialog stays open.
    QTest::keyClicks(child<QLineEdit>("key_item_text"), QStringLiteral("   "));
    QTest::mouseClick(child<QPushButton>("key_checklist_dialog_confirm"), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_NE(child<QLineEdit>("key_item_text"), nullptr);
    child<QLineEdit>("key_item_text")->setText(QStringLiteral(" Fuel selector "));
    QTest::keyClicks(child<QLineEdit>("key_item_response"), QStringLiteral(" on "));
    QTest::mouseClick(child<QPushButton>("key_checklist_dialog_confirm"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->rows().size() == 2; }));
    EXPECT_EQ(screen->rows()[0].text, QStringLiteral("Before start"));
    EXPECT_TRUE(screen->rows()[0].isSection);
    EXPECT_EQ(screen->rows()[1].text, QStringLiteral("Fuel selector"));
    EXPECT_EQ(screen->rows()[1].response, QStringLiteral("ON"));

    screen->deleteRow(0);
    ASSERT_EQ(screen->rows().size(), 1u);
    EXPECT_EQ(screen->rows()[0].text, QStringLiteral("Fuel selector"));
}

TEST_F(ChecklistScreensTest, SavingAnEditedChecklistSendsTheRowsAndADraggedHeaderTakesItsSection)
{
    const Checklist original = checklistOf("c1", "Runup", ChecklistCategory::engineStart,
                                           {header("h1", "One"), item("a", "A"), header("h2", "Two"), item("b", "B")});
    auto* screen = show<ChecklistEditScreen>(original);
    screen->reorderRows(2, 0);
    std::vector<QString> ids;
    for (const auto& row : screen->rows()) {
        ids.push_back(row.id);
    }
    EXPECT_EQ(ids, (std::vector<QString>{"h2", "b", "h1", "a"}));
    QTest::mouseClick(child<QToolButton>("key_checklist_save"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return m_world.backend.count("checklists:update") == 1; }));
    const QJsonObject args = m_world.backend.callsTo("checklists:update").front();
    EXPECT_EQ(args.value("id").toString(), QStringLiteral("c1"));
    EXPECT_EQ(args.value("category").toString(), QStringLiteral("engine_start"));
    EXPECT_EQ(args.value("items").toArray().at(0).toObject().value("id").toString(), QStringLiteral("h2"));
    ASSERT_TRUE(waitUntil([&] { return m_world.backend.count("checklists:list") >= 1; }));
}

TEST_F(ChecklistScreensTest, TheRunNumbersItemsAcrossSectionsAndCountsEachSection)
{
    show<ChecklistRunScreen>(checklistOf("c1", "Before Takeoff", ChecklistCategory::takeoff,
                                         {header("h1", "Controls"), item("a", "Free"), item("b", "Trim"), header("h2", "Lights"),
                                          item("c", "Strobes")}));
    EXPECT_EQ(labelText("checklist_run_number_a"), QStringLiteral("1"));
    EXPECT_EQ(labelText("checklist_run_number_b"), QStringLiteral("2"));
    EXPECT_EQ(labelText("checklist_run_number_c"), QStringLiteral("3"));
    EXPECT_EQ(labelText("key_checklist_run_badge_h1"), QStringLiteral("0/2"));
    EXPECT_EQ(labelText("key_checklist_run_badge_h2"), QStringLiteral("0/1"));
    EXPECT_EQ(labelText("key_checklist_run_count"), QStringLiteral("0 / 3"));
    EXPECT_FALSE(child("key_checklist_run_footer")->isVisible());
    // Ticks made before the backend knows the run are sent for what is ticked when it does;
    // this test counts one call per tick, so it ticks once the run is known.
    ASSERT_TRUE(waitUntil([&] { return m_bloc->state().runState && m_bloc->state().runState->runId; }));

    for (const char* id : {"a", "b", "c"}) {
        QWidget* row = child(QStringLiteral("key_checklist_run_item_") + QString::fromLatin1(id));
        ASSERT_NE(row, nullptr) << id;
        QTest::mouseClick(row, Qt::LeftButton);
        settle();
    }
    EXPECT_EQ(labelText("key_checklist_run_badge_h1"), QStringLiteral("2/2"));
    EXPECT_EQ(labelText("key_checklist_run_count"), QStringLiteral("3 / 3"));
    EXPECT_TRUE(child("key_checklist_run_footer")->isVisible());
    // Unticking hides the footer again.
    QTest::mouseClick(child("key_checklist_run_item_c"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(child("key_checklist_run_footer")->isVisible());
    ASSERT_TRUE(waitUntil([&] { return m_world.backend.count("checklists:completeItem") == 3; }));
}

TEST_F(ChecklistScreensTest, AChecklistOfHeadersOnlyIsCompleteAtOnce)
{
    show<ChecklistRunScreen>(checklistOf("c1", "Notes", ChecklistCategory::cruise, {header("h1", "One"), header("h2", "Two")}));
    EXPECT_EQ(labelText("key_checklist_run_count"), QStringLiteral("0 / 0"));
    EXPECT_TRUE(child("key_checklist_run_footer")->isVisible());
    EXPECT_EQ(labelText("checklist_run_complete"), QStringLiteral("Checklist Complete!"));
    EXPECT_EQ(child("key_checklist_run_badge_h1"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return m_world.backend.count("checklists:completeRun") == 1; }));
}

TEST_F(ChecklistScreensTest, WithoutAChecklistTheRunSaysSo)
{
    show<ChecklistRunScreen>(std::nullopt);
    EXPECT_TRUE(child("checklist_run_none")->isVisible());
}

TEST_F(ChecklistScreensTest, TheListGroupsByPhaseAndATemplateOffersUseTemplateFirst)
{
    m_world.backend.script("checklists:list",
                           {test::FakeConvexBackend::Answer::success(
                               QJsonArray{test::checklistJson("A", "Cruise A", "cruise", {}),
                                          test::checklistJson("B", "Preflight B", "preflight", {test::rowJson("h", "Walk", true)}, true),
                                          test::checklistJson("C", "Cruise C", "cruise", {})})});
    auto* screen = show<ChecklistListScreen>();
    m_bloc->add(LoadChecklists{});
    ASSERT_TRUE(waitUntil([&] { return m_bloc->state().checklists.size() == 3; }));
    QApplication::processEvents();
    QStringList order;
    for (const char* name : {"checklist_section_preflight", "key_checklist_B", "checklist_section_cruise", "key_checklist_A", "key_checklist_C"}) {
        QWidget* w = child(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        order << QString::number(w->mapTo(&m_window, QPoint(0, 0)).y()).rightJustified(6, '0') + QString::fromLatin1(name);
    }
    QStringList sorted = order;
    sorted.sort();
    EXPECT_EQ(order, sorted);
    EXPECT_EQ(labelText("checklist_count_B"), QStringLiteral("0 items"));
    EXPECT_NE(child("checklist_template_tag_B"), nullptr);

    screen->showActionSheet(m_bloc->state().checklists[1]);
    QApplication::processEvents();
    QWidget* use = child("key_checklist_use_template");
    QWidget* run = child("key_checklist_action_run");
    ASSERT_NE(use, nullptr);
    ASSERT_NE(run, nullptr);
    EXPECT_LT(use->mapTo(&m_window, QPoint(0, 0)).y(), run->mapTo(&m_window, QPoint(0, 0)).y());
    QTest::mouseClick(static_cast<QPushButton*>(use), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return m_world.backend.count("checklists:duplicate") == 1; }));
    const QJsonObject args = m_world.backend.callsTo("checklists:duplicate").front();
    EXPECT_EQ(args.value("name").toString(), QStringLiteral("Preflight B"));
    EXPECT_EQ(args.value("asTemplate").toBool(true), false);
    ASSERT_TRUE(waitUntil([&] { return m_world.backend.count("checklists:list") >= 3; }));
}

// In a 400 px window a long template name is shortened, not pushed past the window's edge.
TEST_F(ChecklistScreensTest, ALongTemplateNameFitsANarrowWindow)
{
    m_window.resize(400, 800);
    m_world.backend.script("checklists:list", {test::FakeConvexBackend::Answer::success(QJsonArray{test::checklistJson(
                                                  "L", "Cessna 172S Preflight Inspection and Walkaround", "preflight",
                                                  {test::rowJson("h", "Walk", false)}, true)})});
    show<ChecklistListScreen>();
    m_bloc->add(LoadChecklists{});
    ASSERT_TRUE(waitUntil([&] { return m_bloc->state().checklists.size() == 1; }));
    settle();
    QWidget* card = child("key_checklist_L");
    QWidget* menu = child("key_checklist_menu_L");
    ASSERT_NE(card, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_LE(card->mapTo(&m_window, QPoint(card->width(), 0)).x(), 400);
    EXPECT_LE(menu->mapTo(&m_window, QPoint(menu->width(), 0)).x(), 400);
}

} // namespace
} // namespace qm
