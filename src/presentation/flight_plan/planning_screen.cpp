#include "presentation/flight_plan/planning_screen.h"

#include "presentation/common/app_router.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/responsive.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/flight_plan/planning_screen_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace qm {

using PlanningKit = PlanningScreenKit;

PlanningScreen::PlanningScreen(FlightPlanBloc& plans, QWidget* parent) : QWidget(parent), m_plans(&plans)
{
    setObjectName(QStringLiteral("planning_screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_topBar = new QWidget(this);
    m_topBar->setObjectName(QStringLiteral("planning_top_bar"));
    m_topBar->setAttribute(Qt::WA_StyledBackground);
    m_topBar->setStyleSheet(QStringLiteral("#planning_top_bar { background: #0F172A; border-bottom: 1px solid #1E293B; }"));
    auto* bar = new QHBoxLayout(m_topBar);
    bar->setContentsMargins(20, 10, 16, 10);
    bar->addWidget(PlanningKit::label(QStringLiteral("Routes"), 0xFFF1F5F9, 20, QFont::Bold, m_topBar));
    bar->addStretch();
    QPushButton* newRoute = PlanningKit::filledButton(QStringLiteral("add"), QStringLiteral("New Route"), QStringLiteral("key_planning_new_route"),
                                                      0xFF2563EB, m_topBar);
    connect(newRoute, &QPushButton::clicked, this, [this] { go(QStringLiteral("/flight-plans/new")); });
    bar->addWidget(newRoute);
    column->addWidget(m_topBar);

    auto* bodyHost = new QWidget(this);
    m_body = new QStackedLayout(bodyHost);
    m_loading = new QWidget;
    m_loading->setObjectName(QStringLiteral("planning_loading"));
    auto* ringHost = new QVBoxLayout(m_loading);
    auto* ring = new CircularProgressIndicator(QColor(0x60, 0xA5, 0xFA));
    ring->setFixedSize(36, 36);
    ringHost->addWidget(ring, 0, Qt::AlignCenter);
    m_empty = buildEmptyState();
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("planning_list"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body->addWidget(m_loading);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_scroll);
    column->addWidget(bodyHost, 1);

    // The compact window's floating button; the same key as the top bar's, only one is shown.
    m_fab = PlanningKit::floatingButton(QStringLiteral("add"), QStringLiteral("New Route"), QStringLiteral("key_planning_new_route"), this);
    connect(m_fab, &QPushButton::clicked, this, [this] { go(QStringLiteral("/flight-plans/new")); });

    connect(&plans, &BlocBase::stateChanged, this, &PlanningScreen::render);
    render();
}

QString PlanningScreen::shownBody() const
{
    QWidget* current = m_body->currentWidget();
    return current == m_loading ? QStringLiteral("loading") : current == m_empty ? QStringLiteral("empty") : QStringLiteral("list");
}

void PlanningScreen::go(const QString& location)
{
    if (AppRouter* router = AppRouter::of(this)) {
        router->go(location);
    }
}

void PlanningScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    renderChrome();
}

void PlanningScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    renderChrome();
}

void PlanningScreen::renderChrome()
{
    const bool desktop = Responsive::isDesktop(this);
    m_topBar->setVisible(desktop);
    m_fab->setVisible(!desktop);
    PlanningKit::placeFloating(m_fab);
}

void PlanningScreen::render()
{
    if (!m_plans) {
        return;
    }
    const FlightPlanState& state = m_plans->state();
    if (state.status == FlightPlanBlocStatus::loading) {
        m_body->setCurrentWidget(m_loading);
    } else if (state.flightPlans.empty()) {
        m_body->setCurrentWidget(m_empty);
    } else {
        // The old list may be the sender of the click that led here: it goes after the event.
        if (QWidget* old = m_scroll->takeWidget()) {
            old->hide();
            old->deleteLater();
        }
        m_scroll->setWidget(new ConstrainedContent(buildList(state.activeFlightPlans(), state.draftFlightPlans())));
        m_body->setCurrentWidget(m_scroll);
    }
    renderChrome();
}

QWidget* PlanningScreen::buildList(const std::vector<FlightPlan>& active, const std::vector<FlightPlan>& drafts)
{
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("planning_plans"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(16, 16, 16, 80);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(PlanningKit::glyph(QStringLiteral("route"), 22, 0xFF60A5FA, list));
    header->addWidget(PlanningKit::label(QStringLiteral("Routes"), 0xFFF1F5F9, 18, QFont::Bold, list));
    header->addStretch();
    auto* seeAll = new QPushButton(QStringLiteral("See All"), list);
    seeAll->setObjectName(QStringLiteral("planning_see_all"));
    seeAll->setCursor(Qt::PointingHandCursor);
    seeAll->setStyleSheet(QStringLiteral("QPushButton { color: #60A5FA; background: transparent; border: none; font-size: 14px; font-weight: 600;"
                                         " padding: 4px 8px; } QPushButton:hover { text-decoration: underline; }"));
    connect(seeAll, &QPushButton::clicked, this, [this] { go(QStringLiteral("/flight-plans")); });
    header->addWidget(seeAll);
    column->addLayout(header);
    if (!active.empty()) {
        column->addSpacing(6);
        column->addWidget(PlanningKit::sectionHeader(QStringLiteral("flight_takeoff"), QStringLiteral("Active"), PlanningKit::green, 16, -1, list));
        for (const FlightPlan& plan : active) {
            column->addWidget(buildCard(plan, true));
        }
    }
    if (!drafts.empty()) {
        column->addSpacing(6);
        column->addWidget(PlanningKit::sectionHeader(QStringLiteral("edit_note"), QStringLiteral("Drafts"), PlanningKit::amber, 16, -1, list));
        for (const FlightPlan& plan : drafts) {
            column->addWidget(buildCard(plan, false));
        }
    }
    column->addStretch();
    return list;
}

QWidget* PlanningScreen::buildCard(const FlightPlan& plan, bool active)
{
    const QString id = plan.id;
    auto* card = new PlanningCard(active, [this, id] { go(QStringLiteral("/flight-plans/edit/") + id); });
    card->setObjectName(QStringLiteral("key_plan_tile_") + plan.name);
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);
    auto* tile = PlanningKit::glyph(active ? QStringLiteral("flight_takeoff") : QStringLiteral("route"), 22,
                                    active ? PlanningKit::green : 0xFFCBD5E1, card);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(tile->styleSheet() + (active ? QStringLiteral(" background: rgba(74,222,128,40); border-radius: 10px;")
                                                     : QStringLiteral(" background: #334155; border-radius: 10px;")));
    line->addWidget(tile);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* name = PlanningKit::label(plan.name, 0xFFF1F5F9, 15, QFont::Bold, card);
    name->setObjectName(QStringLiteral("plan_name"));
    // A long name is cut at the card's edge instead of pushing the card past a narrow window.
    name->setToolTip(plan.name);
    name->setMinimumWidth(60);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(name);
    QLabel* ends = PlanningKit::label(plan.shortRouteString(), 0xFFCBD5E1, 13, QFont::Normal, card);
    ends->setFont(PlanningKit::mono(13));
    texts->addWidget(ends);
    line->addLayout(texts, 1);
    line->addWidget(PlanningKit::statusChip(plan.status, 10, card));
    line->addWidget(PlanningKit::glyph(QStringLiteral("chevron_right"), 22, 0xFF64748B, card));
    return card;
}

QWidget* PlanningScreen::buildEmptyState()
{
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("planning_empty"));
    auto* column = new QVBoxLayout(empty);
    column->setSpacing(10);
    column->addStretch(1);
    auto* tile = PlanningKit::glyph(QStringLiteral("route"), 40, 0xFF60A5FA, empty);
    tile->setFixedSize(80, 80);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(tile->styleSheet() + QStringLiteral(" background: #1E293B; border-radius: 20px;"));
    column->addWidget(tile, 0, Qt::AlignHCenter);
    QLabel* title = PlanningKit::label(QStringLiteral("No Routes"), 0xFFF1F5F9, 20, QFont::Bold, empty);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel* text = PlanningKit::label(QStringLiteral("Create a route to calculate\nfuel, time, and navigation data."), 0xFF94A3B8, 14,
                                      QFont::Normal, empty);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    QPushButton* create = PlanningKit::filledButton(QStringLiteral("add"), QStringLiteral("New Route"), QStringLiteral("planning_empty_new_route"),
                                                    0xFF2563EB, empty);
    connect(create, &QPushButton::clicked, this, [this] { go(QStringLiteral("/flight-plans/new")); });
    column->addWidget(create, 0, Qt::AlignHCenter);
    QLabel* hint = PlanningKit::label(QStringLiteral("Long press on map to add waypoints"), 0xFF64748B, 12, QFont::Normal, empty);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    column->addStretch(1);
    return new ConstrainedContent(empty);
}

} // namespace qm
