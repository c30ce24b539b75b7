#include "presentation/filing/fss_briefing_parts.h"
#include "presentation/filing/fss_briefing_screen.h"
#include "presentation/filing/fss_briefing_sheet.h"
#include "presentation/filing/fss_briefing_view.h"
#include "presentation/filing/fss_page_overlay.h"
#include "presentation/filing/fss_pdf_screen.h"
#include "presentation/filing/graphics_pdf_tile.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/message_area.h"
#include "presentation/weather/flight_category_badge.h"
#include "support/filing_world.h"
#include "support/plate_pdf_fixture.h"
#include "support/run_task.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qm {
namespace {

const QDateTime kFssViewNow(QDate(2026, 3, 7), QTime(9, 5), Qt::UTC);

IcaoFlightPlan fssViewPlan()
{
    IcaoFlightPlan plan;
    plan.aircraftIdentification = QStringLiteral("N123AB");
    plan.departure = QStringLiteral("KPAO");
    plan.destination = QStringLiteral("KSQL");
    plan.departureTime = test::FilingWorld::start().addSecs(3600);
    plan.trueAirspeedKts = 110;
    plan.cruiseAltitudeFt = 4500;
    return plan;
}

FilingServices fssViewServices(test::FilingWorld& w)
{
    FilingServices s;
    s.preferences = &w.preferences;
    s.clock = &w.clock;
    s.makeService = [&w] { return w.service(); };
    s.briefingFolder = w.dir.path();
    return s;
}

// A briefing with `count` SIGMETs and, when asked, one TAF.
FssBriefingState fssViewState(int sigmets, bool taf = false, bool fromCache = false, std::optional<QString> refreshError = std::nullopt)
{
    QJsonObject members;
    QJsonArray list;
    for (int i = 0; i < sigmets; ++i) {
        list.append(QJsonObject{{"text", QStringLiteral("SIGMET %1").arg(i)}});
    }
    members.insert("ws", QJsonObject{{"sigmetList", list}});
    if (taf) {
        members.insert("taf", QJsonObject{{"terminalAreaForecast", QJsonArray{QJsonObject{{"icaoLocation", "KSFO"},
                                                                                           {"tafData", QJsonArray{QJsonObject{{"text", "TAF KSFO"}}}}}}}});
    }
    FssBriefingState state;
    state.phase = FssBriefingPhase::loaded;
    state.briefing = std::make_shared<const FssBriefing>(FssBriefing::fromResponse(QJsonObject{{"ngbweatherBriefing", members}}, kFssViewNow));
    state.fromCache = fromCache;
    state.refreshError = std::move(refreshError);
    return state;
}

// Runs what is queued, old views' deletion included.
void fssSettle()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int fssCards(QWidget& root, const QString& listName)
{
    QWidget* list = root.findChild<QWidget*>(listName);
    if (!list) {
        return -1;
    }
    int visible = 0;
    for (QWidget* card : list->findChildren<QWidget*>("fss_item_card")) {
        visible += card->isVisibleTo(list) ? 1 : 0;
    }
    return visible;
}

TEST(FssBriefingViewsTest, NarrowWindowsGetTheSheetWiderOnesThePage)
{
    const struct {
        int width;
        bool sheet;
    } cases[] = {{599, true}, {600, false}};
    for (const auto& c : cases) {
        test::FilingWorld w;
        w.server.stop();
        QWidget window;
        window.resize(c.width, 800);
        window.show();
        const FssBriefingSheet::Opened opened = FssBriefingSheet::open(&window, fssViewPlan(), fssViewServices(w));
        auto* sheet = qobject_cast<AdaptiveSheet*>(opened.overlay);
        if (c.sheet) {
            ASSERT_TRUE(sheet) << c.width;
            EXPECT_EQ(sheet->form(), AdaptiveSheet::Form::bottomSheet);
            EXPECT_DOUBLE_EQ(sheet->childSize(), 0.9);
            EXPECT_TRUE(window.findChild<QWidget*>("key_fss_sheet"));
        } else {
            EXPECT_FALSE(sheet) << c.width;
            EXPECT_TRUE(qobject_cast<FssPageOverlay*>(opened.overlay));
            EXPECT_TRUE(window.findChild<QWidget*>("key_fss_screen"));
        }
        // Offline: the error view with the filing client's text, then closing frees the holder.
        QPointer<FssBriefingCubit> cubit(opened.cubit);
        ASSERT_TRUE(test::waitUntil([&] { return cubit->state().phase == FssBriefingPhase::error; }, 5000));
        auto* message = window.findChild<QLabel*>("key_fss_error_message");
        ASSERT_TRUE(message);
        EXPECT_EQ(message->text(), FilingService::kUnreachableText);
        opened.overlay->finish(std::nullopt);
        ASSERT_TRUE(QTest::qWaitFor([&] { return cubit.isNull(); }, 5000));
    }
}

TEST(FssBriefingViewsTest, ThePageSplitsIntoTwoPanesFrom840)
{
    test::FilingWorld w;
    ManualClock clock;
    FssBriefingCubit cubit(w.service(), FssBriefingCache(w.dir.path(), clock), clock);
    cubit.emit(fssViewState(3, true));
    FssBriefingScreen screen(fssViewPlan(), cubit, fssViewServices(w));
    screen.resize(839, 700);
    screen.show();
    fssSettle();
    EXPECT_FALSE(screen.isTwoPane());
    EXPECT_TRUE(screen.findChild<QWidget*>("key_fss_briefing_view"));
    screen.resize(840, 700);
    fssSettle();
    EXPECT_TRUE(screen.isTwoPane());
    auto* rail = screen.findChild<QScrollArea*>("key_fss_rail");
    ASSERT_TRUE(rail);
    EXPECT_EQ(rail->width(), 240);
    EXPECT_LE(rail->widget()->width(), rail->viewport()->width()); // nothing cut at the rail's right edge
    // The first filled adverse section is chosen first; a chosen section stays chosen across a
    // fresh briefing.
    EXPECT_TRUE(screen.findChild<QWidget*>("key_fss_detail_ws"));
    auto* tafRow = screen.findChild<QWidget*>("key_fss_rail_taf");
    ASSERT_TRUE(tafRow);
    QTest::mouseClick(tafRow, Qt::LeftButton);
    fssSettle();
    EXPECT_TRUE(screen.findChild<QWidget*>("key_fss_detail_taf"));
    cubit.emit(fssViewState(5, true));
    fssSettle();
    EXPECT_TRUE(screen.findChild<QWidget*>("key_fss_detail_taf"));
    EXPECT_FALSE(screen.findChild<QWidget*>("key_fss_detail_ws"));
    // The detail pane lists every item, without the single column's cap.
    cubit.emit(fssViewState(60));
    fssSettle();
    auto* detail = screen.findChild<QListView*>("key_fss_detail_ws");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->model()->rowCount(), 60);
    cubit.close();
}

TEST(FssBriefingViewsTest, TheDigestKeepsEveryCategoryBadgeWholeInANarrowSheetOrRail)
{
    FssBriefingDigest digest;
    digest.adverseCount = 3;
    digest.notamCount = 12;
    digest.categories = {{QStringLiteral("Departure"), QStringLiteral("MVFR")},
                         {QStringLiteral("Destination"), QStringLiteral("IFR")},
                         {QStringLiteral("Alternate"), QStringLiteral("LIFR")}};
    for (const int width : {240, 372, 800}) {
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        QWidget* header = FssBriefingParts::digestHeader(digest);
        column->addWidget(header);
        column->addStretch();
        host.resize(width, 400);
        host.show();
        fssSettle();
        const QList<FlightCategoryBadge*> badges = header->findChildren<FlightCategoryBadge*>();
        ASSERT_EQ(badges.size(), 3) << width;
        for (FlightCategoryBadge* badge : badges) {
            const QRect inHeader(badge->mapTo(header, QPoint(0, 0)), badge->size());
            EXPECT_TRUE(header->rect().contains(inHeader)) << width << " " << badge->text().toStdString();
        }
    }
}

TEST(FssBriefingViewsTest, EmptyAdverseConditionsReadNoneInGreen)
{
    test::FilingWorld w;
    FssBriefingState state;
    state.phase = FssBriefingPhase::loaded;
    state.briefing = std::make_shared<const FssBriefing>(FssBriefing::fromResponse(QJsonObject{{"ngbweatherBriefing", QJsonObject{}}}, kFssViewNow));
    FssBriefingView view(state, fssViewPlan(), fssViewServices(w), true);
    auto* none = view.findChild<QLabel*>("key_fss_adverse_none");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), "None reported for this route and time.");
    EXPECT_TRUE(view.findChild<QLabel*>("key_fss_none_pill"));
    auto* adverse = view.findChild<QLabel*>("key_fss_digest_adverse_value");
    ASSERT_TRUE(adverse);
    EXPECT_EQ(adverse->text(), "NONE");
    EXPECT_TRUE(adverse->styleSheet().contains("rgba(74,222,128,1)"));
    EXPECT_FALSE(view.findChild<QWidget*>("key_fss_section_ws"));
}

TEST(FssBriefingViewsTest, LongSectionsShowTwentyFiveUntilAskedForAll)
{
    test::FilingWorld w;
    FssBriefingView view(fssViewState(30), fssViewPlan(), fssViewServices(w), true);
    EXPECT_EQ(fssCards(view, "key_fss_items_ws"), 25);
    auto* more = view.findChild<QPushButton*>("key_fss_show_all_ws");
    ASSERT_TRUE(more);
    EXPECT_EQ(more->text(), "Show all 30");
    more->click();
    EXPECT_EQ(fssCards(view, "key_fss_items_ws"), 30);
}

TEST(FssBriefingViewsTest, TheStatusLineFollowsWhereTheBriefingCameFrom)
{
    EXPECT_EQ(FssBriefingView::statusText(fssViewState(1)), "Retrieved 3/7 09:05Z");
    EXPECT_EQ(FssBriefingView::statusText(fssViewState(1, false, true)), "Saved briefing · Retrieved 3/7 09:05Z · refreshing…");
    EXPECT_EQ(FssBriefingView::statusText(fssViewState(1, false, true, QStringLiteral("No connection"))),
              "SAVED BRIEFING — Retrieved 3/7 09:05Z. Refresh failed: No connection");
    test::FilingWorld w;
    FssBriefingView view(fssViewState(1, false, true, QStringLiteral("No connection")), fssViewPlan(), fssViewServices(w), true);
    auto* banner = view.findChild<QLabel*>("key_fss_saved_banner");
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->text().startsWith("SAVED BRIEFING — Retrieved 3/7 09:05Z. Refresh failed: "));
}

TEST(FssBriefingViewsTest, OfflineThePdfTileOpensTheSavedCopyOrSaysWhy)
{
    for (bool saved : {true, false}) {
        test::FilingWorld w;
        w.server.stop();
        QWidget window;
        window.resize(900, 700);
        auto* messages = new MessageArea(&window);
        auto* tile = new GraphicsPdfTile(fssViewPlan(), fssViewServices(w), &window);
        window.show();
        if (saved) {
            const QString folder = QDir(w.dir.path()).filePath("fss_briefings");
            QDir().mkpath(folder);
            test::writeBarePdf(QDir(folder).filePath("fss_KPAO_KSQL.pdf"), {612, 792});
        }
        test::runTask(tile->open());
        EXPECT_FALSE(tile->isBusy());
        if (saved) {
            auto* strip = window.findChild<QLabel*>("key_fss_pdf_saved_strip");
            ASSERT_TRUE(strip);
            EXPECT_TRUE(strip->text().startsWith("SAVED BRIEFING — retrieved "));
            EXPECT_TRUE(strip->text().endsWith(". Could not refresh from Flight Service."));
            auto* page = window.findChild<FssPageOverlay*>();
            ASSERT_TRUE(page);
            QTest::qWait(300);
            page->finish(std::nullopt);
        } else {
            EXPECT_FALSE(window.findChild<QLabel*>("key_fss_pdf_saved_strip"));
            EXPECT_EQ(messages->text(), FilingService::kUnreachableText);
        }
        QTest::qWait(50);
    }
}

} // namespace
} // namespace qm
