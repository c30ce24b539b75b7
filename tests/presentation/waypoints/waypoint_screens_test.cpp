/*
 * Walks through the waypoint screens: sharing, saving and editing, the actions sheet, accepting a
 * shared code, the list, and the route for a shared link. Dialogs and screens work on repository
 * objects that share the fixture's cache, so a test can check the effect of a click by asking the
 * store through another repository. Dialogs opened on m_host are looked up there by object name,
 * after a wait where they appear through the event loop. Share codes are made with ShareEnvelope
 * and come back as pasted text, as an initial value or inside a link.
 */
#include "data/sync/sync_test_fixture.h"
#include "domain/waypoints/share_envelope.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_router.h"
#include "presentation/common/holder_scope.h"
#include "presentation/waypoints/accept_waypoint_dialog.h"
#include "presentation/waypoints/save_waypoint_dialog.h"
#include "presentation/waypoints/shared_link_accept_screen.h"
#include "presentation/waypoints/user_waypoint_actions_sheet.h"
#include "presentation/waypoints/user_waypoint_list_model.h"
#include "presentation/waypoints/user_waypoints_cubit.h"
#include "presentation/waypoints/user_waypoints_screen.h"
#include "core/preferences/preferences_store.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace qm {
namespace {

class WaypointScreensTest : public test::SyncTestFixture {
protected:
    WaypointScreensTest()
    {
        // The last refresh is remembered statically, across repositories, so what an earlier test
        // left must be cleared. Otherwise it could decide whether a refresh in this test is
        // skipped.
        UserWaypointsRepository::forgetLastRefresh();
        m_host.resize(900, 700);
        m_host.show();
    }
    ~WaypointScreensTest() override
    {
        // Let closed overlays finish before the fixture's services go.
        QCoreApplication::processEvents();
    }

    // Makes a new repository on each call. They all work on the same cache and services, so what
    // one saves the others read.
    UserWaypointsRepository repository() { return UserWaypointsRepository({*m_convex, *m_cache, *m_sync}, m_clock); }
    UserWaypoint have(const QString& name, double lat, double lng)
    {
        auto created = run(repository().create(name, std::nullopt, lat, lng));
        // EXPECT rather than ASSERT, because a fatal assertion may only stand in a function that
        // returns void.
        EXPECT_TRUE(created.isSuccess());
        return created.value();
    }
    template <typename W>
    W* find(const QString& name) { return m_host.findChild<W*>(name); }

    QWidget m_host;
};

TEST_F(WaypointScreensTest, SharingSixtyCarriesFiftyAndCountsSixty)
{
    std::vector<UserWaypoint> list;
    for (int i = 0; i < 60; ++i) {
        // The number is padded to two digits, so index 7 becomes WP07 and index 49 becomes WP49.
        // The latitudes run from 1 to 60 and stay within the valid range.
        list.push_back({QStringLiteral("id%1").arg(i), QStringLiteral("WP%1").arg(i, 2, 10, QLatin1Char('0')), 1.0 + i, 2.0, std::nullopt, {}});
    }
    const auto message = UserWaypointsCubit::shareMessage(list);
    ASSERT_TRUE(message);
    // The title counts the whole list, although the code below carries only its first fifty.
    EXPECT_EQ(message->subject, QStringLiteral("Quillmarsh waypoints (60)"));
    EXPECT_TRUE(message->text.startsWith(QStringLiteral("Quillmarsh waypoints (60)\n")));
    const ShareDecodeResult decoded = ShareEnvelope::decode(message->text);
    ASSERT_TRUE(decoded.waypoints);
    ASSERT_EQ(decoded.waypoints->size(), 50u);
    // The fiftieth entry has index 49, so the list is cut at its end and keeps its order.
    EXPECT_EQ(decoded.waypoints->back().name, QStringLiteral("WP49"));

    const auto one = UserWaypointsCubit::shareMessage({list.front()});
    // Section 0 is the title line. A single waypoint is named there instead of counted.
    EXPECT_EQ(one->text.section(u'\n', 0, 0), QStringLiteral("Quillmarsh waypoint WP00"));
    // Everything after the title line, where the link carries the code in its fragment.
    EXPECT_TRUE(one->text.section(u'\n', 1).contains(QStringLiteral("/s#QM1.")));
    EXPECT_FALSE(UserWaypointsCubit::shareMessage({}));
}

TEST_F(WaypointScreensTest, TheSaveDialogDropsCharactersAndShowsTheRepositorysRefusal)
{
    have(QStringLiteral("LAKE"), 1, 1);
    // No existing waypoint is passed, so the dialog creates a new one at this position.
    SaveWaypointDialog* dialog = SaveWaypointDialog::open(&m_host, {47.12345, -122.5}, std::nullopt, repository());
    ASSERT_NE(dialog, nullptr);
    // Typed key by key, since the dash has to be dropped while typing. The letters stay in lower
    // case in the field; only the saved name is in capitals.
    QTest::keyClicks(dialog->nameField(), QStringLiteral("camp-1"));
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("camp1"));

    // A one-character name never reaches the repository.
    dialog->nameField()->setText(QStringLiteral("c"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->errorLine()->text(), QStringLiteral("Name must be 2-8 letters or digits"));

    // Clashes with LAKE although the case differs, and the refusal names the waypoint in its
    // stored form.
    dialog->nameField()->setText(QStringLiteral("lake"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // This check is made in the repository, so the answer takes a while. The wait needs the end of
    // saving as well, as the line was already in use for the length error.
    ASSERT_TRUE(test::waitUntil([&] { return !dialog->isSaving() && dialog->errorLine()->isVisible(); }));
    EXPECT_EQ(dialog->errorLine()->text(), QStringLiteral("Waypoint LAKE already exists"));

    dialog->nameField()->setText(QStringLiteral("camp1"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // Asks the store for the name in capitals, as the dialog has nothing more to tell after a
    // successful save.
    ASSERT_TRUE(test::waitUntil([&] { return run(repository().findByName(QStringLiteral("CAMP1"))).has_value(); }));
}

TEST_F(WaypointScreensTest, EditingKeepsTheIdAndAnEmptiedNoteGoes)
{
    UserWaypoint camp = have(QStringLiteral("CAMP1"), 3, 4);
    camp.note = QStringLiteral("old");
    // have() creates waypoints without a note, so the note to be removed has to be stored by an
    // update first.
    ASSERT_TRUE(run(repository().update(camp)).isSuccess());
    // This and the repository are named locals declared before the task, so they are still there
    // for as long as the task is.
    const std::optional<UserWaypoint> existing = camp;
    const UserWaypointsRepository repo = repository();
    auto task = SaveWaypointDialog::show(&m_host, camp.location(), existing, repo);
    ASSERT_TRUE(test::waitUntil([&] { return find<SaveWaypointDialog>(QStringLiteral("save_waypoint_dialog")) != nullptr; }));
    auto* dialog = find<SaveWaypointDialog>(QStringLiteral("save_waypoint_dialog"));
    EXPECT_EQ(dialog->saveButton()->text(), QStringLiteral("Save"));
    // The waypoint's own name in another case: it must not be refused as a clash with the entry
    // being edited.
    dialog->nameField()->setText(QStringLiteral("Camp1"));
    // A note of nothing but spaces counts as no note, so the stored value becomes empty rather
    // than three blanks.
    dialog->noteField()->setPlainText(QStringLiteral("   "));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // The answer is not read back through runTask: its conversion of an optional of a waypoint
    // trips GCC 12's coroutine return bug; the store tells what was saved.
    ASSERT_TRUE(test::waitUntil([&] { return !run(repository().findByName(QStringLiteral("CAMP1")))->note; }, 5000))
        << dialog->errorLine()->text().toStdString();
    const auto all = run(repository().list());
    ASSERT_EQ(all.value().size(), 1u);
    // One entry with the old id shows that the waypoint was changed in place and not saved a
    // second time under a new id.
    EXPECT_EQ(all.value().front().id, camp.id);
    EXPECT_FALSE(all.value().front().note);
}

TEST_F(WaypointScreensTest, TheActionsSheetShowsDirectToOnlyWithAPosition)
{
    const UserWaypoint waypoint{QStringLiteral("id"), QStringLiteral("CAMP1"), 47, -122, QStringLiteral("gravel"), {}};
    int shared = 0;
    // The callbacks go by position. The second is left empty together with the distance, and the
    // direct-to button is missing; the third is the one that the share button calls.
    UserWaypointActionsSheet without(waypoint, std::nullopt, {[] {}, {}, [&] { ++shared; }, [] {}, [] {}});
    EXPECT_EQ(without.findChild<QPushButton*>(QStringLiteral("waypoint_action_direct_to")), nullptr);
    QTest::mouseClick(without.findChild<QPushButton*>(QStringLiteral("waypoint_action_share")), Qt::LeftButton);
    EXPECT_EQ(shared, 1);
    UserWaypointActionsSheet with(waypoint, QStringLiteral("12.4 nm"), {[] {}, [] {}, [] {}, [] {}, [] {}});
    EXPECT_NE(with.findChild<QPushButton*>(QStringLiteral("waypoint_action_direct_to")), nullptr);
    EXPECT_EQ(with.findChild<QLabel*>(QStringLiteral("waypoint_sheet_distance"))->text(), QStringLiteral("12.4 nm"));
}

TEST_F(WaypointScreensTest, TheAcceptDialogReadsPasteAndReportsEachOutcome)
{
    // Same name and position as the first waypoint of the code below, so that one has to be
    // reported as already held.
    have(QStringLiteral("CAMP1"), 47.0, -122.0);
    const QString token = ShareEnvelope::encodeWaypoints({{QStringLiteral("CAMP1"), 47.0, -122.0, std::nullopt},
                                                          {QStringLiteral("RIVER"), 45.0, -121.0, QStringLiteral("bar")},
                                                          {QStringLiteral("LAKE"), 44.0, -120.0, std::nullopt}});
    AcceptWaypointDialog* dialog = AcceptWaypointDialog::open(&m_host, repository());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->errorLine()->isVisible());

    // Setting the text is enough to have it read, so the line can be checked at once, without a
    // click or a wait.
    dialog->pasteField()->setPlainText(QStringLiteral("no code here"));
    EXPECT_EQ(dialog->errorLine()->text(), QStringLiteral("No waypoint code found yet"));
    EXPECT_TRUE(dialog->errorLine()->isVisible());
    // An empty field is no mistake: the complaint goes away again, as before the first paste.
    dialog->pasteField()->setPlainText(QString());
    EXPECT_FALSE(dialog->errorLine()->isVisible());

    // One payload character changed: damaged, and Save stays off.
    QString damaged = token;
    // The first dot ends the prefix, so this is the fifth character of the payload: with the dot
    // of "QM1." at index 3, it is index 8.
    const int at = damaged.indexOf(u'.') + 5;
    // An A becomes a B and anything else an A, so the character differs from the old one in either
    // case.
    damaged[at] = damaged[at] == u'A' ? u'B' : u'A';
    dialog->pasteField()->setPlainText(damaged);
    // A code that is found but does not check out gets another message than a text with no code in
    // it.
    EXPECT_EQ(dialog->errorLine()->text(), QStringLiteral("That code is damaged or incomplete — paste the whole message"));
    EXPECT_FALSE(dialog->saveButton()->isEnabled());

    // The whole message with its title and link, as a recipient would paste it, and not just the
    // bare code.
    dialog->pasteField()->setPlainText(ShareEnvelope::shareText(token, QStringLiteral("Quillmarsh waypoints (3)")));
    EXPECT_FALSE(dialog->errorLine()->isVisible());
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("accept_count_line"))->text(), QStringLiteral("3 waypoints"));
    ASSERT_TRUE(dialog->saveButton()->isEnabled());
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // The outcomes stay unset until the saving is done, so a value here means that each waypoint
    // has its answer.
    ASSERT_TRUE(test::waitUntil([&] { return dialog->outcomes().has_value(); }));
    QStringList lines;
    for (const auto& outcome : *dialog->outcomes()) {
        lines << AcceptWaypointDialog::outcomeLine(outcome);
    }
    // The outcomes come in the order of the code, and a waypoint already held does not keep the
    // others from being saved.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("CAMP1 — already on your map"), QStringLiteral("RIVER saved"), QStringLiteral("LAKE saved")}));
    // After saving, the dialog only reports: the text is locked, and Done takes the place of Save
    // so that the same code is not saved twice.
    EXPECT_TRUE(dialog->pasteField()->isReadOnly());
    EXPECT_TRUE(dialog->doneButton()->isVisible());
    EXPECT_FALSE(dialog->saveButton()->isVisible());
}

TEST_F(WaypointScreensTest, DoneAnswersWhetherAnythingWasSaved)
{
    have(QStringLiteral("CAMP1"), 47.0, -122.0);
    const SharedWaypoint camp{QStringLiteral("CAMP1"), 47.0, -122.0, std::nullopt};
    struct Case {
        const char* what;
        QString token;
        bool saved;
    };
    // The answer is about new entries. With CAMP1 alone nothing is added and it is false; of the
    // three, RIVER and LAKE are new and it is true.
    const Case cases[] = {
        {"only one already held", ShareEnvelope::encodeWaypoint(camp), false},
        {"one held of three", ShareEnvelope::encodeWaypoints({camp, {QStringLiteral("RIVER"), 45.0, -121.0, std::nullopt},
                                                              {QStringLiteral("LAKE"), 44.0, -120.0, std::nullopt}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UserWaypointsRepository repo = repository();
        const std::optional<QString> initial = c.token;
        auto task = AcceptWaypointDialog::show(&m_host, repo, initial);
        ASSERT_TRUE(test::waitUntil([&] { return find<AcceptWaypointDialog>(QStringLiteral("accept_waypoint_dialog")) != nullptr; }));
        auto* dialog = find<AcceptWaypointDialog>(QStringLiteral("accept_waypoint_dialog"));
        // The code came in as the initial value, so Save can be clicked without a paste.
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return dialog->doneButton()->isVisible(); }));
        EXPECT_EQ(AcceptWaypointDialog::outcomeLine(dialog->outcomes()->front()), QStringLiteral("CAMP1 — already on your map"));
        QTest::mouseClick(dialog->doneButton(), Qt::LeftButton);
        EXPECT_EQ(test::runTask(std::move(task)), std::optional<bool>(c.saved));
        // The closed dialog must be gone before the next round, or the lookup there would find
        // this one, whose Save has already been used.
        ASSERT_TRUE(test::waitUntil([&] { return find<AcceptWaypointDialog>(QStringLiteral("accept_waypoint_dialog")) == nullptr; }));
    }
}

TEST_F(WaypointScreensTest, TheWaypointsScreenFollowsTheRevisionAndDeletesAfterConfirming)
{
    // A refresh just now: the screen's own (not forced) is skipped, so no request outlives the test.
    run(repository().refreshFromServer(true));
    // Being a child of m_host puts the overlays that the screen opens within reach of find(). As a
    // local it is destroyed before the host, which then no longer counts it among its children.
    UserWaypointsScreen screen(repository(), nullptr, &m_host);
    screen.resize(800, 600);
    screen.show();
    ASSERT_TRUE(test::waitUntil([&] { return screen.shownState() == QStringLiteral("empty"); }));
    // With an empty list there is nothing to share, so the button exists but is hidden.
    EXPECT_FALSE(screen.findChild<QWidget*>(QStringLiteral("share_all_waypoints"))->isVisible());
    // The empty state's hint wraps onto as many lines as it needs, none cut off.
    auto* hint = screen.findChild<QLabel*>(QStringLiteral("waypoints_empty_text"));
    ASSERT_NE(hint, nullptr);
    QCoreApplication::processEvents();
    EXPECT_GE(hint->height(), hint->heightForWidth(hint->width()));
    // More than two lines high, so the text does wrap at this width and the check above is not met
    // by a single line.
    EXPECT_GT(hint->height(), 2 * hint->fontMetrics().height());
    have(QStringLiteral("CAMP1"), 47.12346, -122.5); // saved elsewhere: the list follows
    ASSERT_TRUE(test::waitUntil([&] { return screen.shownState() == QStringLiteral("list"); }));
    ASSERT_FALSE(screen.keyRect(QStringLiteral("waypoint_tile_CAMP1")).isEmpty());
    EXPECT_EQ(screen.listModel()->index(0).data(UserWaypointListModel::keyRole).toString(), QStringLiteral("waypoint_tile_CAMP1"));
    // Shown with four decimals, rounded and filled up: 47.12346 becomes 47.1235 and -122.5 becomes
    // -122.5000.
    EXPECT_EQ(screen.listModel()->index(0).data(UserWaypointListModel::positionRole).toString(), QStringLiteral("47.1235, -122.5000"));
    EXPECT_TRUE(screen.findChild<QWidget*>(QStringLiteral("share_all_waypoints"))->isVisible());

    // The delete control is reached through its rectangle in the list's viewport, so the click is
    // sent to the viewport and not to a button.
    QTest::mouseClick(screen.listView()->viewport(), Qt::LeftButton, {}, screen.keyRect(QStringLiteral("waypoint_delete_CAMP1")).center());
    ASSERT_TRUE(test::waitUntil([&] { return find<QPushButton>(QStringLiteral("waypoint_delete_confirm")) != nullptr; }));
    // The click in the list has only opened the question; the waypoint is deleted after this one,
    // and the screen follows the store back to its empty state.
    find<QPushButton>(QStringLiteral("waypoint_delete_confirm"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return screen.shownState() == QStringLiteral("empty"); }));
}

TEST_F(WaypointScreensTest, AClickOnARowEditsItAndTheNoteIsCutToTwoLines)
{
    // As in the test before: a refresh made just now keeps the screen from starting its own.
    run(repository().refreshFromServer(true));
    have(QStringLiteral("ALPHA"), 45.0, -120.0);
    // The 13 characters repeated 8 times make a note of 104.
    auto noted = run(repository().create(QStringLiteral("BRAVO"), QString(QStringLiteral("grass strip, ")).repeated(8), 46.0, -121.0));
    ASSERT_TRUE(noted.isSuccess());
    UserWaypointsScreen screen(repository(), nullptr, &m_host);
    screen.resize(800, 600);
    screen.show();
    ASSERT_TRUE(test::waitUntil([&] { return screen.listModel()->rowCount() == 2; }));
    // Rows with a note are taller, so the note has its two lines.
    EXPECT_GT(screen.keyRect(QStringLiteral("waypoint_tile_BRAVO")).height(), screen.keyRect(QStringLiteral("waypoint_tile_ALPHA")).height());
    // A key that no row has gives an empty rectangle, so the comparisons of rectangles here rest
    // on rows that were found.
    EXPECT_TRUE(screen.keyRect(QStringLiteral("waypoint_tile_NONE")).isEmpty());
    // Share and delete sit inside their row, apart from each other.
    const QRect row = screen.keyRect(QStringLiteral("waypoint_tile_ALPHA"));
    EXPECT_TRUE(row.contains(screen.keyRect(QStringLiteral("waypoint_share_ALPHA"))));
    EXPECT_FALSE(screen.keyRect(QStringLiteral("waypoint_share_ALPHA")).intersects(screen.keyRect(QStringLiteral("waypoint_delete_ALPHA"))));

    // A point 60 to the right and 20 down from the row's corner, which is part of the row but of
    // neither control, so the click means editing.
    QTest::mouseClick(screen.listView()->viewport(), Qt::LeftButton, {}, row.topLeft() + QPoint(60, 20));
    ASSERT_TRUE(test::waitUntil([&] { return find<SaveWaypointDialog>(QStringLiteral("save_waypoint_dialog")) != nullptr; }));
    auto* dialog = find<SaveWaypointDialog>(QStringLiteral("save_waypoint_dialog"));
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("ALPHA"));
    // A single click must not open the dialog twice.
    EXPECT_EQ(m_host.findChildren<SaveWaypointDialog*>().size(), 1);
    // Closed, so the screen's wait for it ends before the test does.
    AdaptiveSheet* sheet = nullptr;
    // Climbs from the dialog through its parents and stops at the first sheet, which is the one
    // that carries it. It is fetched before the click on Cancel, while the dialog is certain to be
    // there.
    for (QObject* up = dialog; up && !sheet; up = up->parent()) {
        sheet = qobject_cast<AdaptiveSheet*>(up);
    }
    ASSERT_NE(sheet, nullptr);
    dialog->findChild<QPushButton*>(QStringLiteral("waypoint_cancel_button"))->click();
    EXPECT_TRUE(test::waitUntil([&] { return sheet->isFinished(); }));
}

TEST_F(WaypointScreensTest, ASharedLinkOpensTheDialogDecodedThenTheMap)
{
    const QString token = ShareEnvelope::encodeWaypoint({QStringLiteral("RIVER"), 45.0, -121.0, std::nullopt});
    EXPECT_EQ(SharedLinkAcceptScreen::tokenIn(QStringLiteral("/s#") + token), token);
    EXPECT_EQ(SharedLinkAcceptScreen::tokenIn(QStringLiteral("/s#%E0%A4") + token), token); // a bad escape still finds it
    // Without a fragment there is no code, and the answer is an empty string rather than an error.
    EXPECT_EQ(SharedLinkAcceptScreen::tokenIn(QStringLiteral("/s")), QString());

    // Declared before the store and the router, so the directory with the preferences file
    // outlasts both.
    test::TempDir prefsDir;
    PreferencesStore prefs(prefsDir.filePath(QStringLiteral("preferences.json")));
    AppRouter router(prefs);
    // The screen gets the whole location with its fragment and takes the code out of it by itself.
    router.registerScreen(QStringLiteral("shared-waypoint-link"), [this](const RouteContext& c) -> QWidget* {
        return new SharedLinkAcceptScreen(c.location.text(), repository());
    });
    // The router is a window of its own and not under m_host, so the lookups below start from it
    // instead of using find().
    router.resize(900, 700);
    router.show();
    router.start();
    router.go(QStringLiteral("/s#") + token);
    ASSERT_TRUE(test::waitUntil([&] { return router.findChild<SharedLinkAcceptScreen*>() != nullptr; })) << router.currentLocation().toStdString();
    // The dialog is opened by the screen and may come a little later than it, hence a second wait.
    ASSERT_TRUE(test::waitUntil([&] { return router.findChild<AcceptWaypointDialog*>() != nullptr; }));
    auto* dialog = router.findChild<AcceptWaypointDialog*>();
    // Only the code arrives in the field, without the path in front of it.
    EXPECT_EQ(dialog->pasteField()->toPlainText(), token);
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("accept_cancel_button")), Qt::LeftButton);
    // Cancel saves nothing but still leaves the link's route, so the user ends on the map.
    ASSERT_TRUE(test::waitUntil([&] { return router.currentLocation() == QStringLiteral("/map"); }));
}

} // namespace
} // namespace qm
