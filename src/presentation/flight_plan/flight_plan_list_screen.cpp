/*
 * Shows the saved flight plans as cards grouped into Active, Drafts and Completed, and turns
 * clicks into events for the FlightPlanBloc or into router locations. The constructor builds the
 * loading, error, empty and list pages once and stacks them. From then on each stateChanged signal
 * runs render(), which picks a page from the bloc's status and rebuilds the cards from its state.
 * No handler alters a plan here: it adds an event, and the screen redraws when the bloc reports a
 * new state. Handlers outlive the pass that built them, so cards capture their own copy of the
 * plan and a guarded pointer to the screen.
 */
#include "presentation/flight_plan/flight_plan_list_screen.h"

#include "presentation/common/app_router.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/confirm_dialog.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/responsive.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/flight_plan/planning_screen_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

using ListKit = PlanningScreenKit;

// Builds an outlined pill button from one colour, used solid for icon and text and translucent for
// the border (77 of 255) and the hover fill (40 of 255). For 0xFF22C55E the text is #22c55e and
// the border rgba(34,197,94,77). The alpha byte must be given, since fromRgba() keeps it for the
// icon.
QPushButton* planListActionButton(const QString& icon, const QString& label, QRgb colour, const QString& key, QWidget* parent)
{
    auto* button = new QPushButton(MaterialIcons::icon(icon, QColor::fromRgba(colour)), label, parent);
    button->setObjectName(key);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(14, 14));
    const QColor c = QColor::fromRgba(colour);
    // Each arg() fills the lowest-numbered marker left, everywhere it occurs, so the calls must
    // stay in the order name, red, green, blue.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid rgba(%2,%3,%4,77);"
                                         " border-radius: 12px; padding: 3px 10px; font-size: 12px; font-weight: 600; }"
                                         "QPushButton:hover { background: rgba(%2,%3,%4,40); }")
                              .arg(c.name())
                              .arg(c.red())
                              .arg(c.green())
                              .arg(c.blue()));
    return button;
}

} // namespace

FlightPlanListScreen::FlightPlanListScreen(FlightPlanBloc& plans, QWidget* parent) : QWidget(parent), m_plans(&plans)
{
    setObjectName(QStringLiteral("flight_plan_list_screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* topBar = new QWidget(this);
    topBar->setObjectName(QStringLiteral("flight_plan_list_top_bar"));
    topBar->setAttribute(Qt::WA_StyledBackground);
    // The #name selector keeps the background and the bottom line off the label and buttons inside
    // the bar.
    topBar->setStyleSheet(QStringLiteral("#flight_plan_list_top_bar { background: #0F172A; border-bottom: 1px solid #1E293B; }"));
    auto* bar = new QHBoxLayout(topBar);
    bar->setContentsMargins(8, 8, 16, 8);
    bar->setSpacing(8);
    QToolButton* back = ListKit::iconButton(QStringLiteral("arrow_back"), QStringLiteral("Back to the map"), QStringLiteral("flight_plan_list_back"),
                                            topBar);
    connect(back, &QToolButton::clicked, this, [this] { go(QStringLiteral("/map?planningMode=true")); });
    bar->addWidget(back);
    bar->addWidget(ListKit::label(QStringLiteral("Flight Plans"), 0xFFF1F5F9, 20, QFont::Bold, topBar));
    bar->addStretch();
    // Twin of m_fab below: both open the new-plan form, and renderChrome() decides which one is
    // visible.
    m_barNew = ListKit::filledButton(QStringLiteral("add"), QStringLiteral("New Flight Plan"), QStringLiteral("flight_plan_list_new"), 0xFF2563EB,
                                     topBar);
    connect(m_barNew, &QPushButton::clicked, this, [this] { go(QStringLiteral("/flight-plans/new")); });
    bar->addWidget(m_barNew);
    column->addWidget(topBar);

    auto* bodyHost = new QWidget(this);
    m_body = new QStackedLayout(bodyHost);
    m_loading = new QWidget;
    m_loading->setObjectName(QStringLiteral("flight_plan_list_loading"));
    auto* ringHost = new QVBoxLayout(m_loading);
    auto* ring = new CircularProgressIndicator(QColor(0x60, 0xA5, 0xFA));
    ring->setFixedSize(36, 36);
    ringHost->addWidget(ring, 0, Qt::AlignCenter);

    m_error = new QWidget;
    m_error->setObjectName(QStringLiteral("flight_plan_list_error"));
    auto* errorColumn = new QVBoxLayout(m_error);
    errorColumn->addStretch();
    auto* errorIcon = ListKit::glyph(QStringLiteral("error_outline"), 48, 0xFFF87171, m_error);
    errorIcon->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(errorIcon);
    // Starts out blank; render() fills in the message each time it switches to the error page.
    m_errorText = ListKit::label(QString(), 0xFFE2E8F0, 15, QFont::Normal, m_error);
    m_errorText->setObjectName(QStringLiteral("flight_plan_list_error_text"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    errorColumn->addWidget(m_errorText);
    QPushButton* retry = ListKit::filledButton(QStringLiteral("refresh"), QStringLiteral("Retry"), QStringLiteral("flight_plan_list_retry"),
                                               0xFF2563EB, m_error);
    // Retry only asks for another load. The error page stays until the bloc's state changes and
    // render() runs again.
    connect(retry, &QPushButton::clicked, this, [this] {
        if (m_plans) {
            m_plans->add(LoadFlightPlans{});
        }
    });
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch();

    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("flight_plan_list_empty"));
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setSpacing(10);
    emptyColumn->addStretch();
    auto* tile = ListKit::glyph(QStringLiteral("flight_takeoff"), 40, 0xFF60A5FA, m_empty);
    tile->setFixedSize(80, 80);
    tile->setAlignment(Qt::AlignCenter);
    // Appended, because setStyleSheet() replaces the whole sheet and would drop the styling the
    // glyph came with.
    tile->setStyleSheet(tile->styleSheet() + QStringLiteral(" background: #1E293B; border-radius: 20px;"));
    emptyColumn->addWidget(tile, 0, Qt::AlignHCenter);
    QLabel* title = ListKit::label(QStringLiteral("No Flight Plans"), 0xFFF1F5F9, 20, QFont::Bold, m_empty);
    title->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(title);
    QLabel* text = ListKit::label(QStringLiteral("Create a flight plan to get started"), 0xFF94A3B8, 14, QFont::Normal, m_empty);
    text->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(text);
    QPushButton* create = ListKit::filledButton(QStringLiteral("add"), QStringLiteral("Create Flight Plan"),
                                                QStringLiteral("flight_plan_list_create"), 0xFF2563EB, m_empty);
    connect(create, &QPushButton::clicked, this, [this] { go(QStringLiteral("/flight-plans/new")); });
    emptyColumn->addWidget(create, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("flight_plan_list"));
    // The content follows the viewport's width. With the horizontal bar switched off, anything
    // wider than the window could not be reached, so the cards have to be able to shrink.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The order of these four calls matters: render() reaches the error page as index 1 and the
    // empty page as index 2. Inserting or moving a page means changing those numbers too.
    m_body->addWidget(m_loading);
    m_body->addWidget(new ConstrainedContent(m_error));
    m_body->addWidget(new ConstrainedContent(m_empty));
    m_body->addWidget(m_scroll);
    column->addWidget(bodyHost, 1);

    // Kept out of the layout and created after the top bar and the body, so it is stacked above
    // them. renderChrome() positions it.
    m_fab = ListKit::floatingButton(QStringLiteral("add"), QStringLiteral("New Flight Plan"), QStringLiteral("flight_plan_list_fab"), this);
    connect(m_fab, &QPushButton::clicked, this, [this] { go(QStringLiteral("/flight-plans/new")); });

    connect(&plans, &BlocBase::stateChanged, this, &FlightPlanListScreen::render);
    // The signal reports only later changes, so the state the bloc already holds has to be drawn
    // once here.
    render();
}

// Names the page on show. Loading and list are stacked directly and can be compared, while the
// error page sits inside a ConstrainedContent wrapper and is recognised by ancestry. Whatever is
// left, including no current page, counts as "empty".
QString FlightPlanListScreen::shownBody() const
{
    QWidget* current = m_body->currentWidget();
    if (current == m_loading) {
        return QStringLiteral("loading");
    }
    if (current == m_scroll) {
        return QStringLiteral("list");
    }
    return current && current->isAncestorOf(m_error) ? QStringLiteral("error") : QStringLiteral("empty");
}

// Looks the router up at each call; when none is found the request is dropped silently.
void FlightPlanListScreen::go(const QString& location)
{
    if (AppRouter* router = AppRouter::of(this)) {
        router->go(location);
    }
}

void FlightPlanListScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    renderChrome();
}

// The constructor's render() may have run before the screen had its final window and size, so the
// choice of button and its position are worked out again on showing.
void FlightPlanListScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    renderChrome();
}

// Keeps exactly one of the two "New Flight Plan" buttons visible: the one in the bar on desktop,
// otherwise the floating one. Runs after each resize, show and render.
void FlightPlanListScreen::renderChrome()
{
    const bool desktop = Responsive::isDesktop(this);
    m_barNew->setVisible(desktop);
    m_fab->setVisible(!desktop);
    ListKit::placeFloating(m_fab);
}

// Loading takes precedence over error, and both over the plans, so plans still held in the state
// are not shown during a reload or after a failure. Under any other status, an empty list gives
// the empty page.
void FlightPlanListScreen::render()
{
    if (!m_plans) {
        return;
    }
    const FlightPlanState& state = m_plans->state();
    if (state.status == FlightPlanBlocStatus::loading) {
        m_body->setCurrentWidget(m_loading);
    } else if (state.status == FlightPlanBlocStatus::error) {
        m_errorText->setText(state.errorMessage.value_or(QStringLiteral("Failed to load flight plans")));
        // Chosen by index because the stack holds the wrapper around m_error, not m_error itself;
        // setCurrentWidget(m_error) would not find it.
        m_body->setCurrentIndex(1);
    } else if (state.flightPlans.empty()) {
        m_body->setCurrentIndex(2);
    } else {
        // The old list may be the sender of the click that led here: it goes after the event.
        if (QWidget* old = m_scroll->takeWidget()) {
            // setWidget() deletes the widget it replaces at once, which is why the old list is
            // taken out first. takeWidget() passes ownership to the caller, so it must be deleted
            // here.
            old->hide();
            old->deleteLater();
        }
        m_scroll->setWidget(new ConstrainedContent(buildList(state.activeFlightPlans(), state.draftFlightPlans(), state.completedFlightPlans())));
        m_body->setCurrentWidget(m_scroll);
    }
    renderChrome();
}

// Builds a fresh list without a parent; the scroll area takes ownership through the wrapper. A
// group without plans gets neither header nor gap.
QWidget* FlightPlanListScreen::buildList(const std::vector<FlightPlan>& active, const std::vector<FlightPlan>& drafts,
                                         const std::vector<FlightPlan>& completed)
{
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("flight_plan_list_plans"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(16, 16, 16, 16);
    // With no automatic spacing only the explicit gaps count. Two active plans give header, 8,
    // card, 8, card, 8 and then gapAfter 24, so the next header starts 32 pixels below the last
    // card.
    column->setSpacing(0);
    const auto section = [&](const std::vector<FlightPlan>& plans, const QString& icon, const QString& word, QRgb colour, bool isActive,
                             bool isCompleted, int gapAfter) {
        if (plans.empty()) {
            return;
        }
        column->addWidget(ListKit::sectionHeader(icon, word, colour, 20, static_cast<int>(plans.size()), list));
        column->addSpacing(8);
        for (const FlightPlan& plan : plans) {
            column->addWidget(buildCard(plan, isActive, isCompleted));
            column->addSpacing(8);
        }
        column->addSpacing(gapAfter);
    };
    section(active, QStringLiteral("flight_takeoff"), QStringLiteral("Active"), ListKit::green, true, false, 24);
    section(drafts, QStringLiteral("edit_note"), QStringLiteral("Drafts"), ListKit::amber, false, false, 24);
    section(completed, QStringLiteral("check_circle_outline"), QStringLiteral("Completed"), ListKit::slate, false, true, 0);
    // Leaves room to scroll the last card clear of the floating button that lies over the list.
    column->addSpacing(80);
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    column->addStretch();
    return list;
}

// The two flags come from the group the card is listed in and set its look; the choice between
// Activate and Complete depends on the plan's own status. The closures copy the plan because they
// run long after the reference passed in has gone.
QWidget* FlightPlanListScreen::buildCard(const FlightPlan& plan, bool isActive, bool isCompleted)
{
    QPointer<FlightPlanListScreen> self(this);
    auto* card = new PlanningCard(isActive, [self, plan] {
        if (!self || !self->m_plans) {
            return;
        }
        // The selection is sent first and the navigation comes last, as changing the route may
        // take this screen away.
        self->m_plans->add(SelectFlightPlan{plan});
        self->go(QStringLiteral("/flight-plans/edit/") + plan.id);
    });
    card->setObjectName(QStringLiteral("plan_card_") + plan.id);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    QLabel* name = ListKit::label(plan.name, isCompleted ? ListKit::slate : 0xFFFFFFFF, 16, QFont::Bold, card);
    name->setObjectName(QStringLiteral("plan_name"));
    // A long name is cut at the card's edge instead of pushing the card past a narrow window.
    name->setToolTip(plan.name);
    // The Ignored policy makes the layout disregard the text's width, which alone would let the
    // name shrink to nothing; 60 pixels is the floor.
    name->setMinimumWidth(60);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(name, 1);
    top->addWidget(ListKit::statusChip(plan.status, 12, card));
    column->addLayout(top);
    auto* routeRow = new QHBoxLayout;
    routeRow->setSpacing(10);
    QLabel* route = ListKit::label(plan.shortRouteString(), isCompleted ? 0xFF64748B : 0xFFCBD5E1, 13, QFont::Normal, card);
    route->setObjectName(QStringLiteral("plan_route"));
    route->setFont(ListKit::mono(13));
    route->setStyleSheet(route->styleSheet() + QStringLiteral(" background: #1E293B; border-radius: 6px; padding: 3px 8px;"));
    routeRow->addWidget(route);
    if (!plan.waypoints.empty()) {
        QLabel* count = ListKit::label(QString::number(plan.waypoints.size()) + QStringLiteral(" waypoints"), 0xFF94A3B8, 12, QFont::Normal, card);
        count->setObjectName(QStringLiteral("plan_waypoint_count"));
        routeRow->addWidget(count);
    }
    routeRow->addStretch();
    column->addLayout(routeRow);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // Drafts offer Activate, filed and active plans offer Complete, and a plan with another
    // status, or in the Completed group, gets neither. Duplicate and Delete are on every card.
    if (!isCompleted) {
        if (plan.status == FlightPlanStatus::draft) {
            QPushButton* activate = planListActionButton(QStringLiteral("flight_takeoff"), QStringLiteral("Activate"), 0xFF22C55E,
                                                         QStringLiteral("plan_activate_") + plan.id, card);
            connect(activate, &QPushButton::clicked, this, [self, plan] {
                if (self && self->m_plans) {
                    // Activating takes two events: the first names the plan by id with its new
                    // status, the second hands over the plan itself.
                    self->m_plans->add(UpdateFlightPlanStatus{plan.id, FlightPlanStatus::active});
                    self->m_plans->add(SetActiveFlightPlan{plan});
                }
            });
            actions->addWidget(activate);
        } else if (plan.status == FlightPlanStatus::filed || plan.status == FlightPlanStatus::active) {
            QPushButton* complete = planListActionButton(QStringLiteral("check"), QStringLiteral("Complete"), 0xFF3B82F6,
                                                         QStringLiteral("plan_complete_") + plan.id, card);
            connect(complete, &QPushButton::clicked, this, [self, plan] {
                if (self && self->m_plans) {
                    self->m_plans->add(UpdateFlightPlanStatus{plan.id, FlightPlanStatus::completed});
                }
            });
            actions->addWidget(complete);
        }
    }
    QPushButton* duplicate = planListActionButton(QStringLiteral("content_copy"), QStringLiteral("Duplicate"), 0xFF94A3B8,
                                                  QStringLiteral("plan_duplicate_") + plan.id, card);
    connect(duplicate, &QPushButton::clicked, this, [self, plan] {
        if (self && self->m_plans) {
            // The suffix is added each time without checking for an earlier one: "Trip" becomes
            // "Trip (Copy)", and duplicating that gives "Trip (Copy) (Copy)".
            self->m_plans->add(DuplicateFlightPlan{plan.id, plan.name + QStringLiteral(" (Copy)")});
        }
    });
    actions->addWidget(duplicate);
    QPushButton* remove = planListActionButton(QStringLiteral("delete"), QStringLiteral("Delete"), 0xFFF87171,
                                               QStringLiteral("plan_delete_") + plan.id, card);
    connect(remove, &QPushButton::clicked, this, [self, plan] {
        if (self) {
            // The coroutine starts running at the call, and letting the task object go does not
            // cancel it; it carries on once the dialog is answered.
            QCoro::Task<> asking = self->confirmDelete(plan);
            Q_UNUSED(asking);
        }
    });
    actions->addWidget(remove);
    actions->addStretch();
    column->addLayout(actions);
    return card;
}

// Takes the plan by value so that the coroutine owns a copy. A state change while the dialog is
// open rebuilds the list and destroys the card and the closure the plan came from.
QCoro::Task<> FlightPlanListScreen::confirmDelete(FlightPlan plan)
{
    QPointer<FlightPlanListScreen> self(this);
    auto asking = ConfirmDialog::show(this, QStringLiteral("Delete Flight Plan"),
                                      QStringLiteral("Are you sure you want to delete \"") + plan.name +
                                          QStringLiteral("\"? This action cannot be undone."),
                                      QStringLiteral("Delete"), true);
    const bool confirmed = co_await std::move(asking);
    // The screen or the bloc may have gone while the dialog was open, so both are tested after the
    // wait, and members are reached through self rather than this.
    if (confirmed && self && self->m_plans) {
        self->m_plans->add(DeleteFlightPlan{plan.id});
    }
}

} // namespace qm
