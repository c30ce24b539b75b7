#include "presentation/filing/filed_plan_action_row.h"
#include "presentation/filing/filed_plan_status_sheet.h"
#include "presentation/filing/filing_cubit.h"
#include "presentation/filing/filing_form_text.h"
#include "presentation/filing/filing_sheet.h"
#include "presentation/filing/filing_status_cubit.h"
#include "presentation/filing/pilot_profile_screen.h"

#include "data/filing/filing_profile_store.h"
#include "support/filing_world.h"
#include "support/run_task.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qm {
namespace {

using S = FilingStatus;

FilingServices servicesOf(test::FilingWorld& w)
{
    FilingServices s;
    s.preferences = &w.preferences;
    s.clock = &w.clock;
    s.makeService = [&w] { return w.service(); };
    return s;
}

Aircraft cessna(double usable, double burn)
{
    Aircraft a;
    a.id = "a1";
    a.tailNumber = "N-123AB";
    a.type = "C172";
    a.cruiseSpeedKts = 121.6;
    a.usableFuelGal = usable;
    a.fuelBurnGph = burn;
    return a;
}

QString boxText(QWidget& w, const char* name) { return w.findChild<QLineEdit*>(name)->text(); }

TEST(FilingSheetTest, PrefillsFromTheRouteAndTheAircraft)
{
    EXPECT_EQ(FilingFormText::hhmm(3600 + 5 * 60 + 40), "1:05");
    EXPECT_EQ(FilingFormText::hhmm(0), "");
    EXPECT_EQ(FilingFormText::hhmm(std::nullopt), "");
    EXPECT_EQ(FilingFormText::enduranceText(53, 8.5), "6:14");
    EXPECT_EQ(FilingFormText::enduranceText(39.95, 10), "4:00");
    EXPECT_EQ(FilingFormText::enduranceText(40, 0), "");

    test::FilingWorld w;
    FilingSheetInputs in{"ftw", "KAUS", "", 0, 3600 + 5 * 60 + 40, cessna(53, 8.5)};
    FilingSheet sheet(in, servicesOf(w));
    ASSERT_TRUE(test::waitUntil([&] { return sheet.profilesLoaded(); }));
    EXPECT_EQ(boxText(sheet, "key_filing_eet"), "1:05");
    EXPECT_EQ(boxText(sheet, "key_filing_endurance"), "6:14");
    EXPECT_EQ(boxText(sheet, "key_filing_speed"), "122");
    EXPECT_EQ(boxText(sheet, "key_filing_altitude"), "");
    EXPECT_EQ(boxText(sheet, "key_filing_surveillance"), "C");
    EXPECT_TRUE(sheet.findChild<QLabel*>("key_filing_route")->isHidden());

    const IcaoFlightPlan plan = test::runTask(sheet.buildPlan());
    EXPECT_EQ(plan.departure, "KFTW");
    EXPECT_EQ(plan.aircraftIdentification, "N123AB");
    EXPECT_EQ(plan.estimatedElapsedSeconds, 3900);
}

TEST(FilingSheetTest, IdentifiersAndTimesAsTyped)
{
    const auto lookup = [](QString id) -> QCoro::Task<std::optional<QString>> {
        co_return id == "ANC" ? std::optional<QString>("PANC") : std::nullopt;
    };
    struct Case {
        const char* typed;
        const char* filed;
    };
    for (const Case& c : {Case{"ftw", "KFTW"}, Case{"anc", "PANC"}, Case{"61T", "61T"}, Case{" kaus ", "KAUS"}}) {
        EXPECT_EQ(test::runTask(FilingFormText::icaoize(c.typed, lookup)), c.filed) << c.typed;
    }
    EXPECT_EQ(FilingFormText::parseHhmm("1:75"), 2 * 3600 + 15 * 60);
    EXPECT_EQ(FilingFormText::parseHhmm("2"), 2 * 3600);
    EXPECT_EQ(FilingFormText::parseHhmm("ab:cd"), 0);
}

TEST(FilingSheetTest, AcknowledgementClosesTheSheetOnceWithPlans)
{
    test::FilingWorld w;
    FilingSheet sheet(FilingSheetInputs{"KAUS", "KFTW", "CWK", 6000, std::nullopt, std::nullopt}, servicesOf(w));
    QSignalSpy closed(&sheet, &FilingSheet::closeRequested);
    FilingSheetState s;
    s.status = S::acknowledged; // while the form shows: no close
    sheet.cubit().emit(s);
    s.phase = FilingPhase::filed;
    s.handle = FilingHandle{"FP-1", "v"};
    s.status = S::filed;
    sheet.cubit().emit(s);
    s.status = S::acknowledged;
    sheet.cubit().emit(s);
    s.error = "later";
    sheet.cubit().emit(s);
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed.first().first().toString(), "plans");
    EXPECT_EQ(sheet.findChild<QLabel*>("key_filing_status_line")->text(), "ATC has your flight plan");
    EXPECT_EQ(sheet.findChild<QLabel*>("key_filing_reference")->text(), "Reference FP-1");
}

TEST(FilingSheetTest, StatusViewLockoutDisablesCancel)
{
    test::FilingWorld w;
    FilingSheet sheet(FilingSheetInputs{"KAUS", "KFTW", "", 6000, std::nullopt, std::nullopt}, servicesOf(w));
    FilingSheetState s;
    s.phase = FilingPhase::filed;
    s.handle = FilingHandle{"FP-1", "v"};
    s.status = S::filed;
    s.etdUtc = w.clock.now().addSecs(30 * 60);
    sheet.cubit().emit(s);
    EXPECT_FALSE(sheet.findChild<QLabel*>("key_filing_lockout")->isHidden());
    EXPECT_FALSE(sheet.findChild<QPushButton*>("key_filing_cancel")->isEnabled());
    s.etdUtc = w.clock.now().addSecs(23 * 3600);
    sheet.cubit().emit(s);
    EXPECT_TRUE(sheet.findChild<QPushButton*>("key_filing_cancel")->isEnabled());
    EXPECT_EQ(sheet.findChild<QLabel*>("key_filing_status_line")->text(),
              "Filed with Flight Service — ATC has no record yet (transmits ~22.5 h before departure)");
}

struct StatusSheetCase {
    const char* what;
    S status;
    double etdHours;
    const char* rules;
    QString headline;
    QStringList actions; // craft, activate, close, cancel present
    const char* note;    // object-name prefix of a note that must show, or ""
};

TEST(FiledPlanStatusSheetTest, HeadlinesAndActionsByStatusAndWindow)
{
    const QString purged = "Expired — ATC purged this plan (2 h after ETD)";
    const std::vector<StatusSheetCase> cases = {
        {"holding pen", S::filed, 23, "VFR", "Filed with Flight Service — ATC has no record yet (transmits ~22.5 h before departure)",
         {"activate", "cancel"}, ""},
        {"lockout", S::filed, 0.5, "IFR", "Filed — inside the ATC window; changes by phone only", {"cancel"}, "key_filed_lockout_"},
        {"purged", S::acknowledged, -3, "VFR", purged, {"craft"}, ""},
        {"active VFR", S::active, -1, "VFR", "Active — remember to close after landing", {"craft", "close", "cancel"}, "key_filed_sar_"},
        {"active IFR", S::active, -1, "IFR", "Active — remember to close after landing", {"craft", "cancel"}, "key_filed_ifr_note_"},
        {"rejected", S::rejected, 2, "IFR", "REJECTED by ATC — this plan will not be worked. Contact Flight Service.", {}, ""},
    };
    for (const StatusSheetCase& c : cases) {
        test::FilingWorld w;
        FilingStatusCubit cubit(w.service(), w.store(), nullptr, nullptr, w.clock);
        FiledPlanStatusBody body(cubit, servicesOf(w), {}, nullptr);
        const FiledPlan plan = w.plan("F1", c.status, c.etdHours, c.rules);
        cubit.emit(FilingStatusState{{plan}, false, std::nullopt});
        EXPECT_EQ(body.findChild<QLabel*>("key_filed_headline_F1")->text(), c.headline) << c.what;
        QStringList present;
        for (const char* action : {"craft", "activate", "close", "cancel"}) {
            if (body.findChild<QPushButton*>(QStringLiteral("key_filed_%1_F1").arg(action))) {
                present << action;
            }
        }
        EXPECT_EQ(present, c.actions) << c.what;
        if (*c.note) {
            EXPECT_TRUE(body.findChild<QLabel*>(QString(c.note) + "F1")) << c.what;
        }
        if (c.status == S::active && QString(c.rules) == "VFR") {
            EXPECT_EQ(body.findChild<QLabel*>("key_filed_sar_F1")->text(),
                      "SAR opens 30 min after your ETA (" + FiledPlanStatusSheet::etaLabel(plan) + ") — CLOSE this plan after landing.");
        }
        if (c.status == S::rejected) {
            EXPECT_EQ(body.findChild<QWidget*>("key_filed_timeline_ack_F1")->findChild<QLabel*>()->property("timelineIcon"), "cancel");
            EXPECT_FALSE(body.findChild<QWidget*>("key_filed_timeline_end_F1"));
        }
        cubit.close();
    }
}

TEST(FiledPlanStatusSheetTest, CardsFitNarrowAndWideWindowsWithEveryButtonWhole)
{
    test::FilingWorld w;
    FilingStatusCubit cubit(w.service(), w.store(), nullptr, nullptr, w.clock);
    FiledPlanStatusBody body(cubit, servicesOf(w), {}, nullptr);
    // An active VFR plan has the most buttons (CRAFT, Close plan, Cancel plan); one with a route
    // change adds its apply button.
    FiledPlan routed = w.plan("F2", S::acknowledged, 5, "IFR");
    routed.expectedRoute = "CWK J25 ACT";
    routed.filedFields = QMap<QString, QString>{{"aircraftIdentifier", "N735GP"}, {"aircraftType", "C182"}, {"route", "CWK V17 ACT"},
                                                {"altitudeTypeA", "085"}, {"otherInfo", "PBN/C2 DOF/260310 REG/N735GP"}};
    cubit.emit(FilingStatusState{{w.plan("F1", S::active, -1, "VFR"), routed}, false, std::nullopt});
    body.resize(400, 800);
    body.show();
    // The routed plan's details open, as the pilot reads what was filed.
    body.findChild<QToolButton*>("key_filed_details_F2")->click();
    ASSERT_TRUE(test::waitUntil([&] { return body.findChild<QWidget*>("key_filed_expected_F2") != nullptr; }));
    for (const int width : {400, 900}) {
        body.resize(width, 800);
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        for (const char* id : {"F1", "F2"}) {
            auto* card = body.findChild<QWidget*>(QStringLiteral("key_filed_plan_") + id);
            ASSERT_TRUE(card) << id;
            const QWidget* list = card->parentWidget();
            EXPECT_LE(card->geometry().right(), list->width() - 1) << id << " clipped at " << width;
            EXPECT_GE(card->height(), card->layout()->totalHeightForWidth(card->width())) << id << " squeezed at " << width;
            // Every child laid out inside the card, none over another's row.
            for (QPushButton* button : card->findChildren<QPushButton*>()) {
                const QRect inCard(button->mapTo(card, QPoint(0, 0)), button->size());
                EXPECT_TRUE(card->rect().contains(inCard)) << id << " " << button->objectName().toStdString() << " at " << width;
                EXPECT_GE(button->width(), button->sizeHint().width()) << button->objectName().toStdString() << " cut at " << width;
            }
        }
        auto* actions = body.findChild<FiledPlanActionRow*>("key_filed_actions_F1");
        ASSERT_TRUE(actions);
        const int lines = actions->lineCount(actions->width());
        EXPECT_EQ(lines > 1, width == 400) << "the buttons wrap only when they must";
        EXPECT_GE(actions->height(), actions->heightForWidth(actions->width()));
    }
    cubit.close();
}

TEST(FiledPlanStatusSheetTest, AsFiledValuesAndRouteChange)
{
    EXPECT_EQ(FiledPlanStatusSheet::valueText("altitudeTypeA", "045"), "4500 ft");
    EXPECT_EQ(FiledPlanStatusSheet::valueText("altitudeTypeA", "x5"), "x5");
    EXPECT_EQ(FiledPlanStatusSheet::valueText("altitudeTypeF", "180"), "FL180");
    EXPECT_EQ(FiledPlanStatusSheet::valueText("flightDuration", "PT1H5M"), "1:05");
    EXPECT_EQ(FiledPlanStatusSheet::valueText("fuelOnBoard", "4 hours"), "4 hours");
    EXPECT_EQ(FiledPlanStatusSheet::valueText("departureInstant", "2026-03-09T04:07:00.000Z"), "3/9 04:07Z");

    test::FilingWorld w;
    FilingStatusCubit cubit(w.service(), w.store(), nullptr, nullptr, w.clock);
    QString applied;
    FiledPlanSheetCallbacks callbacks;
    callbacks.onApplyExpectedRoute = [&applied](const QString& r) { applied = r; };
    FiledPlanStatusBody body(cubit, servicesOf(w), callbacks, nullptr);
    FiledPlan plan = w.plan("F1", S::acknowledged);
    plan.expectedRoute = " cwk j25 act ";
    cubit.emit(FilingStatusState{{plan}, false, std::nullopt});
    ASSERT_TRUE(body.findChild<QWidget*>("key_filed_route_change_F1"));
    EXPECT_TRUE(body.findChild<QLabel*>("key_filed_expect_line_F1")->text().contains("font-weight:700\">J25<"));
    body.findChild<QPushButton*>("key_filed_apply_route_F1")->click();
    EXPECT_EQ(applied, "CWK J25 ACT");
    cubit.close();
}

TEST(PilotProfileManagerTest, DeletingTheSelectedOfThreeLeavesNoneSelected)
{
    test::FilingWorld w;
    FilingProfileStore store(w.preferences);
    test::runTask(store.savePilotProfiles({{"pilot-1", "Ann", "1", {}, true}, {"pilot-2", "Bo", "", {}, false}, {"pilot-3", "  ", "3", {}, false}}));
    test::runTask(store.selectPilot("pilot-1"));
    PilotProfileManager manager(store, w.clock);
    ASSERT_TRUE(test::waitUntil([&] { return manager.isLoaded(); }));
    auto* line = manager.findChild<QLabel*>("key_pilot_state_line");
    EXPECT_EQ(line->text(), "Filing as Ann");
    EXPECT_EQ(manager.findChild<QLabel*>("key_pilot_subtitle_pilot-2")->text(), "Phone required for filing");
    test::runTask(manager.remove(manager.pilots().first()));
    EXPECT_EQ(manager.pilots().size(), 2);
    EXPECT_EQ(line->text(), "No pilot selected — filings need one.");

    // The one pilot left shows as selected, and stays so when another is added.
    test::runTask(manager.remove(manager.pilots().first()));
    EXPECT_EQ(manager.selectedId(), "pilot-3");
    test::runTask(manager.applyEdit({"pilot-9", "Cy", "9", "PRIVATE_CERT", false}, true));
    EXPECT_EQ(manager.selectedId(), "pilot-3");
    EXPECT_EQ(manager.pilots().size(), 2);
}

TEST(FilingProfileStorePilotsTest, MigrationSelectionAndUpsert)
{
    test::FilingWorld w;
    FilingProfileStore store(w.preferences);
    w.preferences.setString("pilot_profile_phone", "555");
    const QList<PilotProfile> migrated = test::runTask(store.loadPilotProfiles());
    ASSERT_EQ(migrated.size(), 1);
    EXPECT_EQ(migrated.first(), (PilotProfile{"pilot-1", "", "555", "", false}));
    EXPECT_EQ(w.preferences.getString("pilot_profile_selected"), "pilot-1");
    EXPECT_EQ(test::runTask(store.loadPilotProfiles()), migrated);

    w.preferences.setString("pilot_profiles", R"([{"id": 7, "name": "N", "instrumentRated": "true"}, {"name": "no id"}])");
    const QList<PilotProfile> read = test::runTask(store.loadPilotProfiles());
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.first().id, "7");
    EXPECT_FALSE(read.first().instrumentRated);
    EXPECT_EQ(test::runTask(store.selectedPilot())->id, "7"); // the only one

    w.preferences.setString("pilot_profiles", "[]");
    test::runTask(store.upsertSelectedPilot("  Jo  ", " 512 ", 42));
    EXPECT_EQ(test::runTask(store.selectedPilot()), (PilotProfile{"pilot-42", "Jo", "512", "", false}));
}

} // namespace
} // namespace qm
