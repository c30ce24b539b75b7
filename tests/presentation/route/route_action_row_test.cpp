#include "presentation/route/route_action_row.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/confirm_dialog.h"
#include "presentation/route/route_panel_kit.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace qm {
namespace {

Waypoint actionPoint(const QString& id, WaypointType type, std::optional<QString> procedure = std::nullopt)
{
    Waypoint w;
    w.type = type;
    w.identifier = id;
    w.location = {37.0, -122.0};
    w.procedureId = procedure;
    return w;
}

class RouteActionRowTest : public ::testing::Test {
protected:
    RouteActionRowTest()
    {
        RouteActionCallbacks callbacks;
        callbacks.onLoad = [this] { m_calls << QStringLiteral("load"); };
        callbacks.onSave = [this] { m_calls << QStringLiteral("save"); };
        callbacks.onBrief = [this] { m_calls << QStringLiteral("brief"); };
        callbacks.onFile = [this] { m_calls << QStringLiteral("file"); };
        callbacks.onClear = [this] { m_calls << QStringLiteral("clear"); };
        callbacks.onShowProcedures = [this](int index, const Waypoint& w) { m_calls << QStringLiteral("procedures %1 %2").arg(index).arg(w.identifier); };
        callbacks.onClearProcedure = [this](const QString& id) { m_calls << QStringLiteral("clear ") + id; };
        callbacks.onBriefApproach = [this](const Procedure& p) { m_calls << QStringLiteral("brief ") + p.airportId + QStringLiteral(" ") + p.procedureId; };
        m_row = new RouteActionRow(callbacks, &m_window);
        m_row->setGeometry(0, 0, 600, 40);
        m_window.resize(900, 700);
        m_window.show();
    }
    QStringList enabled() const
    {
        QStringList out;
        for (const char* label : {"Load", "Save", "Proc", "File", "Brief", "Clear"}) {
            if (m_row->button(QString::fromLatin1(label))->isEnabled()) {
                out << QString::fromLatin1(label);
            }
        }
        return out;
    }
    QStringList optionTitles() const
    {
        QStringList out;
        // Only the sheet that is open: a closed one may linger until the loop deletes it.
        for (AdaptiveSheet* sheet : m_window.findChildren<AdaptiveSheet*>()) {
            if (sheet->isFinished()) {
                continue;
            }
            for (RouteOptionTile* tile : sheet->findChildren<RouteOptionTile*>()) {
                out << tile->title();
            }
        }
        return out;
    }

    QWidget m_window;
    RouteActionRow* m_row = nullptr;
    QStringList m_calls;
};

TEST_F(RouteActionRowTest, ButtonsFollowTheRoute)
{
    struct Case {
        std::vector<Waypoint> route;
        QStringList enabled;
    };
    const Case cases[] = {
        {{}, {QStringLiteral("Load")}},
        {{actionPoint(QStringLiteral("KSFO"), WaypointType::airport)}, {QStringLiteral("Load"), QStringLiteral("Clear")}},
        {{actionPoint(QStringLiteral("OAKLE"), WaypointType::fix), actionPoint(QStringLiteral("KSEA"), WaypointType::airport)},
         {QStringLiteral("Load"), QStringLiteral("Save"), QStringLiteral("Proc"), QStringLiteral("Brief"), QStringLiteral("Clear")}},
        {{actionPoint(QStringLiteral("KSFO"), WaypointType::airport), actionPoint(QStringLiteral("KSEA"), WaypointType::airport)},
         {QStringLiteral("Load"), QStringLiteral("Save"), QStringLiteral("Proc"), QStringLiteral("File"), QStringLiteral("Brief"),
          QStringLiteral("Clear")}},
        {{actionPoint(QStringLiteral("A"), WaypointType::fix), actionPoint(QStringLiteral("B"), WaypointType::navaid)},
         {QStringLiteral("Load"), QStringLiteral("Save"), QStringLiteral("Brief"), QStringLiteral("Clear")}},
    };
    for (const Case& c : cases) {
        m_row->setWaypoints(c.route);
        EXPECT_EQ(enabled(), c.enabled) << c.route.size();
    }
}

TEST_F(RouteActionRowTest, ClearAsksWithTheCountFirst)
{
    m_row->setWaypoints({actionPoint(QStringLiteral("KSFO"), WaypointType::airport)});
    QTest::mouseClick(m_row->button(QStringLiteral("Clear")), Qt::LeftButton);
    auto* dialog = m_window.findChild<ConfirmDialog*>();
    ASSERT_TRUE(dialog);
    bool found = false;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        found = found || label->text() == QStringLiteral("This will remove all 1 waypoints from your route.");
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(m_calls.isEmpty());
    QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return m_calls == QStringList{QStringLiteral("clear")}; }));
}

TEST_F(RouteActionRowTest, TheProceduresSheetOffersTheEndsAndTheProceduresInTheRoute)
{
    m_row->setWaypoints({actionPoint(QStringLiteral("OAKLE"), WaypointType::fix), actionPoint(QStringLiteral("KSEA"), WaypointType::airport)});
    QTest::mouseClick(m_row->button(QStringLiteral("Proc")), Qt::LeftButton);
    EXPECT_EQ(optionTitles(), QStringList{QStringLiteral("Arrival (STAR/Approach)")});
    QTest::mouseClick(m_window.findChild<RouteOptionTile*>(QStringLiteral("procedures_option_arrival")), Qt::LeftButton);
    EXPECT_EQ(m_calls, QStringList{QStringLiteral("procedures 1 KSEA")});
    EXPECT_TRUE(optionTitles().isEmpty());

    m_calls.clear();
    m_row->setWaypoints({actionPoint(QStringLiteral("KSFO"), WaypointType::airport), actionPoint(QStringLiteral("X"), WaypointType::fix, QStringLiteral("R16")),
                         actionPoint(QStringLiteral("Y"), WaypointType::fix, QStringLiteral("KOLOE2")),
                         actionPoint(QStringLiteral("KSEA"), WaypointType::airport), actionPoint(QStringLiteral("Z"), WaypointType::fix)});
    EXPECT_TRUE(m_row->button(QStringLiteral("Proc"))->styleSheet().contains(QStringLiteral("#E879F9")));
    QTest::mouseClick(m_row->button(QStringLiteral("Proc")), Qt::LeftButton);
    EXPECT_EQ(optionTitles(), (QStringList{QStringLiteral("Departure (SID)"), QStringLiteral("Brief R16"), QStringLiteral("Clear R16"),
                                           QStringLiteral("Clear KOLOE2")}));
    // The briefing uses the last airport of the route, not the fix after it.
    RouteOptionTile* brief = nullptr;
    for (AdaptiveSheet* sheet : m_window.findChildren<AdaptiveSheet*>()) {
        if (!sheet->isFinished()) {
            brief = sheet->findChild<RouteOptionTile*>(QStringLiteral("procedures_option_brief_R16"));
        }
    }
    ASSERT_TRUE(brief);
    QTest::mouseClick(brief, Qt::LeftButton);
    EXPECT_EQ(m_calls, QStringList{QStringLiteral("brief KSEA R16")});
    const Procedure procedure = RouteActionRow::approachFor({actionPoint(QStringLiteral("KSEA"), WaypointType::airport)}, QStringLiteral("I16R"));
    EXPECT_EQ(procedure.type, ProcedureType::approach);
    EXPECT_EQ(procedure.id, 0);
    EXPECT_FALSE(procedure.transitionId.has_value());
}

} // namespace
} // namespace qm
