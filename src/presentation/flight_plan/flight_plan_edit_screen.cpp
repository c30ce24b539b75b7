#include "presentation/flight_plan/flight_plan_edit_screen.h"

#include "domain/common/enum_names.h"
#include "presentation/aircraft/aircraft_bloc.h"
#include "presentation/aircraft/upper_case_text_formatter.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_router.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/flight_plan/flight_plan_bloc.h"
#include "presentation/flight_plan/plan_edit_fields.h"
#include "presentation/flight_plan/planning_screen_kit.h"
#include "presentation/flight_plan/waypoint_altitude_sheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

using EditKit = PlanningScreenKit;

} // namespace

FlightPlanEditScreen::FlightPlanEditScreen(FlightPlanBloc& plans, AircraftBloc* aircraft, QString id, QWidget* parent)
    : QWidget(parent), m_plans(&plans), m_aircraft(aircraft), m_id(std::move(id))
{
    setObjectName(QStringLiteral("flight_plan_edit_screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* topBar = new QWidget(this);
    topBar->setObjectName(QStringLiteral("plan_edit_top_bar"));
    topBar->setAttribute(Qt::WA_StyledBackground);
    topBar->setStyleSheet(QStringLiteral("#plan_edit_top_bar { background: #0F172A; border-bottom: 1px solid #1E293B; }"));
    auto* bar = new QHBoxLayout(topBar);
    bar->setContentsMargins(8, 8, 12, 8);
    QToolButton* back = EditKit::iconButton(QStringLiteral("arrow_back"), QStringLiteral("Back to routes"), QStringLiteral("plan_edit_back"), topBar);
    connect(back, &QToolButton::clicked, this, [this] { go(QStringLiteral("/planning")); });
    bar->addWidget(back);
    m_title = EditKit::label(QStringLiteral("Route"), 0xFFF1F5F9, 20, QFont::Bold, topBar);
    m_title->setObjectName(QStringLiteral("plan_edit_title"));
    bar->addWidget(m_title);
    bar->addStretch();
    m_editOnMap = EditKit::iconButton(QStringLiteral("map"), QStringLiteral("Edit on Map"), QStringLiteral("plan_edit_on_map"), topBar);
    connect(m_editOnMap, &QToolButton::clicked, this, &FlightPlanEditScreen::openMapToAddWaypoint);
    m_editOnMap->setVisible(false);
    bar->addWidget(m_editOnMap);
    column->addWidget(topBar);

    auto* pagesHost = new QWidget(this);
    m_pages = new QStackedLayout(pagesHost);
    auto* waiting = new QWidget;
    waiting->setObjectName(QStringLiteral("plan_edit_waiting"));
    auto* ringHost = new QVBoxLayout(waiting);
    auto* ring = new CircularProgressIndicator(QColor(0x60, 0xA5, 0xFA));
    ring->setFixedSize(36, 36);
    ringHost->addWidget(ring, 0, Qt::AlignCenter);
    m_pages->addWidget(waiting);
    auto* formPage = new QWidget;
    auto* formColumn = new QVBoxLayout(formPage);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("plan_edit_form"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(new ConstrainedContent(buildForm()));
    formColumn->addWidget(scroll, 1);
    formColumn->addWidget(buildBottomBar());
    m_pages->addWidget(formPage);
    column->addWidget(pagesHost, 1);

    connect(&plans, &BlocBase::stateChanged, this, &FlightPlanEditScreen::onState);
    if (m_aircraft) {
        connect(m_aircraft, &BlocBase::stateChanged, this, &FlightPlanEditScreen::renderAircraft);
    }
    if (isNewPlan()) {
        // Sent at once so the new plan is there before the plans finish loading (a loaded state
        // with nothing being edited leaves the screen).
        plans.add(StartNewFlightPlan{});
    }
    onState();
}

bool FlightPlanEditScreen::isNewPlan() const
{
    return m_id.isEmpty() || m_id == QLatin1String("new");
}

std::optional<int> FlightPlanEditScreen::parseWholeNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QWidget* FlightPlanEditScreen::buildForm()
{
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("plan_edit_fields"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    m_nameController = PlanEditFields::lineEdit(QStringLiteral("key_plan_name_field"), form);
    auto* nameBox = PlanEditFields::fieldBox(QStringLiteral("description"), QStringLiteral("Route Name"), m_nameController, form);
    column->addWidget(nameBox);
    m_nameError = EditKit::label(QStringLiteral("Required"), 0xFFF87171, 12, QFont::Normal, form);
    m_nameError->setObjectName(QStringLiteral("plan_name_error"));
    m_nameError->hide();
    column->addWidget(m_nameError);
    connect(m_nameController, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_plans) {
            m_plans->add(SetFlightPlanName{text});
        }
    });

    column->addWidget(PlanEditFields::sectionHeader(QStringLiteral("Route"), nullptr, form));
    auto* ends = new QHBoxLayout;
    ends->setSpacing(10);
    m_departureController = PlanEditFields::airportField(QStringLiteral("key_plan_departure_field"), form);
    ends->addWidget(PlanEditFields::fieldBox(QStringLiteral("flight_takeoff"), QStringLiteral("From"), m_departureController, form), 1);
    auto* arrow = EditKit::glyph(QStringLiteral("arrow_forward"), 20, 0xFF64748B, form);
    ends->addWidget(arrow, 0, Qt::AlignBottom);
    m_destinationController = PlanEditFields::airportField(QStringLiteral("key_plan_destination_field"), form);
    ends->addWidget(PlanEditFields::fieldBox(QStringLiteral("flight_land"), QStringLiteral("To"), m_destinationController, form), 1);
    column->addLayout(ends);
    connect(m_departureController, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_plans) {
            m_plans->add(SetDeparture{text.toUpper()});
        }
    });
    connect(m_destinationController, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_plans) {
            m_plans->add(SetDestination{text.toUpper()});
        }
    });
    m_alternateController = PlanEditFields::airportField(QStringLiteral("key_plan_alternate_field"), form);
    column->addWidget(PlanEditFields::fieldBox(QStringLiteral("alt_route"), QStringLiteral("Alternate (optional)"), m_alternateController, form));
    connect(m_alternateController, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_plans) {
            m_plans->add(SetAlternate{text.isEmpty() ? std::nullopt : std::optional<QString>(text.toUpper())});
        }
    });

    auto* addOnMap = new QPushButton(MaterialIcons::icon(QStringLiteral("add_location_alt"), Qt::white), QStringLiteral("Add on Map"), form);
    addOnMap->setObjectName(QStringLiteral("plan_add_on_map"));
    addOnMap->setCursor(Qt::PointingHandCursor);
    addOnMap->setStyleSheet(QStringLiteral("QPushButton { background: #2563EB; color: white; border: none; border-radius: 12px; padding: 4px 12px;"
                                           " font-weight: 700; font-size: 12px; } QPushButton:hover { background: #3B82F6; }"));
    connect(addOnMap, &QPushButton::clicked, this, &FlightPlanEditScreen::openMapToAddWaypoint);
    column->addWidget(PlanEditFields::sectionHeader(QStringLiteral("Waypoints"), addOnMap, form));
    m_waypointsHost = new QWidget(form);
    m_waypointsHost->setObjectName(QStringLiteral("plan_waypoints"));
    m_waypoints = new QVBoxLayout(m_waypointsHost);
    m_waypoints->setContentsMargins(0, 0, 0, 0);
    m_waypoints->setSpacing(6);
    column->addWidget(m_waypointsHost);

    column->addWidget(PlanEditFields::sectionHeader(QStringLiteral("Flight Details"), nullptr, form));
    m_aircraftHost = new QWidget(form);
    m_aircraftBox = new QVBoxLayout(m_aircraftHost);
    m_aircraftBox->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_aircraftHost);
    m_cruiseAltitudeController = PlanEditFields::lineEdit(QStringLiteral("plan_cruise_altitude_field"), form);
    m_cruiseAltitudeController->setInputMethodHints(Qt::ImhDigitsOnly);
    m_cruiseAltitudeController->setPlaceholderText(QStringLiteral("8500"));
    column->addWidget(PlanEditFields::fieldBox(QStringLiteral("height"), QStringLiteral("Cruise Altitude (ft)"), m_cruiseAltitudeController, form));
    m_remarksController = new QPlainTextEdit(form);
    m_remarksController->setObjectName(QStringLiteral("plan_remarks_field"));
    m_remarksController->setStyleSheet(PlanEditFields::fieldStyle());
    m_remarksController->setFixedHeight(82);
    m_remarksController->setTabChangesFocus(true);
    column->addWidget(PlanEditFields::fieldBox(QStringLiteral("notes"), QStringLiteral("Remarks"), m_remarksController, form));

    m_summary = new QFrame(form);
    m_summary->setObjectName(QStringLiteral("plan_route_summary"));
    m_summary->setStyleSheet(QStringLiteral("#plan_route_summary { background: #0F172A; border: 1px solid #334155; border-radius: 12px; }"));
    auto* summary = new QVBoxLayout(m_summary);
    summary->setContentsMargins(14, 12, 14, 12);
    summary->setSpacing(6);
    summary->addWidget(EditKit::label(QStringLiteral("ROUTE SUMMARY"), 0xFF94A3B8, 11, QFont::Bold, m_summary));
    m_summaryRoute = EditKit::label(QString(), 0xFFF1F5F9, 14, QFont::Normal, m_summary);
    m_summaryRoute->setObjectName(QStringLiteral("plan_summary_route"));
    m_summaryRoute->setFont(EditKit::mono(14, QFont::DemiBold));
    m_summaryRoute->setWordWrap(true);
    summary->addWidget(m_summaryRoute);
    m_summaryCount = EditKit::label(QString(), 0xFFCBD5E1, 12, QFont::DemiBold, m_summary);
    m_summaryCount->setObjectName(QStringLiteral("plan_summary_count"));
    m_summaryCount->setStyleSheet(m_summaryCount->styleSheet() + QStringLiteral(" background: #1E293B; border-radius: 8px; padding: 3px 8px;"));
    summary->addWidget(m_summaryCount, 0, Qt::AlignLeft);
    m_summary->hide();
    column->addWidget(m_summary);
    column->addSpacing(100);
    column->addStretch();
    return form;
}

QWidget* FlightPlanEditScreen::buildBottomBar()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("plan_edit_bottom"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#plan_edit_bottom { background: #0F172A; border-top: 1px solid #334155; }"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 12);
    row->setSpacing(12);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), bar);
    m_cancel->setObjectName(QStringLiteral("plan_cancel"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setMinimumHeight(42);
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { color: #E2E8F0; background: transparent; border: 1px solid #475569; border-radius: 10px;"
                                           " font-size: 15px; font-weight: 600; } QPushButton:hover { background: #1E293B; }"
                                           "QPushButton:disabled { color: #475569; border-color: #334155; }"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { go(QStringLiteral("/planning")); });
    m_save = EditKit::filledButton(QStringLiteral("check"), QStringLiteral("Save Changes"), QStringLiteral("key_plan_save"), 0xFF2563EB, bar);
    m_save->setMinimumHeight(42);
    connect(m_save, &QPushButton::clicked, this, &FlightPlanEditScreen::saveFlightPlan);
    row->addWidget(m_cancel, 1);
    row->addWidget(m_save, 2);
    return bar;
}

void FlightPlanEditScreen::go(const QString& location)
{
    m_left = true;
    if (AppRouter* router = AppRouter::of(this)) {
        router->go(location);
    }
}

void FlightPlanEditScreen::leaveFromState(const QString& location)
{
    // Called while the holder announces its state: leaving at once would close the holder in the
    // middle of its own handler, so the page goes once the announcement is over.
    m_left = true;
    QPointer<FlightPlanEditScreen> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, location] {
            if (AppRouter* router = self ? AppRouter::of(self) : nullptr) {
                router->go(location);
            }
        },
        Qt::QueuedConnection);
}

void FlightPlanEditScreen::onState()
{
    if (!m_plans || m_left) {
        return;
    }
    const FlightPlanState& state = m_plans->state();
    // A saved plan is made the plan being edited once the plans are there; an id no plan has
    // leads back to the planning screen.
    if (!isNewPlan() && !m_selected) {
        if (state.status != FlightPlanBlocStatus::loaded && state.status != FlightPlanBlocStatus::error) {
            render();
            return;
        }
        const auto it = std::find_if(state.flightPlans.begin(), state.flightPlans.end(), [this](const FlightPlan& p) { return p.id == m_id; });
        if (it == state.flightPlans.end()) {
            if (state.status == FlightPlanBlocStatus::error) {
                if (MessageArea* area = MessageArea::of(this)) {
                    area->showError(QStringLiteral("The flight plan could not be loaded: ") +
                                    state.errorMessage.value_or(QStringLiteral("unknown error")));
                }
            }
            leaveFromState(QStringLiteral("/planning"));
            return;
        }
        m_selected = true;
        m_plans->add(SelectFlightPlan{*it});
        return;
    }
    if (state.status == FlightPlanBlocStatus::loaded && !state.editingFlightPlan) {
        leaveFromState(QStringLiteral("/planning"));
        return;
    }
    render();
}

void FlightPlanEditScreen::initializeFromState(const EditingFlightPlan& plan)
{
    if (m_initialized) {
        return;
    }
    m_nameController->setText(plan.name);
    m_departureController->setText(plan.departure);
    m_destinationController->setText(plan.destination);
    m_alternateController->setText(plan.alternate.value_or(QString()));
    m_cruiseAltitudeController->setText(plan.cruiseAltitude ? QString::number(*plan.cruiseAltitude) : QString());
    m_remarksController->setPlainText(plan.remarks.value_or(QString()));
    m_initialized = true;
}

void FlightPlanEditScreen::render()
{
    const std::optional<EditingFlightPlan>& plan = m_plans->state().editingFlightPlan;
    if (!plan) {
        m_title->setText(QStringLiteral("Route"));
        m_editOnMap->hide();
        m_pages->setCurrentIndex(0);
        return;
    }
    initializeFromState(*plan);
    const bool isNew = !plan->existingId.has_value();
    m_title->setText(isNew ? QStringLiteral("New Route") : QStringLiteral("Edit Route"));
    m_editOnMap->setVisible(!isNew);
    m_pages->setCurrentIndex(1);
    renderWaypoints(*plan);
    renderAircraft();
    renderSummary(*plan);
    renderBottom();
}

void FlightPlanEditScreen::renderBottom()
{
    const FlightPlanState& state = m_plans->state();
    const bool saving = state.status == FlightPlanBlocStatus::saving;
    const bool isNew = !state.editingFlightPlan || !state.editingFlightPlan->existingId;
    m_cancel->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("Saving…") : isNew ? QStringLiteral("Create Route") : QStringLiteral("Save Changes"));
    m_save->setEnabled(!saving && state.editingFlightPlan && state.editingFlightPlan->canSave());
}

void FlightPlanEditScreen::renderWaypoints(const EditingFlightPlan& plan)
{
    // Old tiles may hold the button whose click led here: they go after the event.
    while (QLayoutItem* item = m_waypoints->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (plan.waypoints.empty()) {
        QWidget* empty = PlanEditFields::noWaypoints(m_waypointsHost, [this] { openMapToAddWaypoint(); });
        m_waypoints->addWidget(empty);
        return;
    }
    for (int i = 0; i < static_cast<int>(plan.waypoints.size()); ++i) {
        const Waypoint& waypoint = plan.waypoints[static_cast<std::size_t>(i)];
        auto* tile = new QFrame(m_waypointsHost);
        tile->setObjectName(QStringLiteral("waypoint_%1").arg(i));
        tile->setAttribute(Qt::WA_StyledBackground);
        tile->setStyleSheet(QStringLiteral("#waypoint_%1 { background: #0F172A; border: 1px solid #1E293B; border-radius: 10px; }").arg(i));
        auto* line = new QHBoxLayout(tile);
        line->setContentsMargins(10, 6, 6, 6);
        line->setSpacing(10);
        auto* glyph = EditKit::glyph(PlanEditFields::waypointGlyph(waypoint.type), 20, 0xFFD946EF, tile);
        glyph->setFixedSize(36, 36);
        glyph->setAlignment(Qt::AlignCenter);
        glyph->setStyleSheet(glyph->styleSheet() + QStringLiteral(" background: rgba(217,70,239,36); border-radius: 8px;"));
        line->addWidget(glyph);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        QLabel* title = EditKit::label(waypoint.displayName(), 0xFFF1F5F9, 15, QFont::Bold, tile);
        title->setFont(EditKit::mono(15, QFont::Bold));
        texts->addWidget(title);
        QString subtitle = enumLabel(waypoint.type);
        if (waypoint.altitude) {
            subtitle += QStringLiteral(" @ ") + QString::number(*waypoint.altitude) + QStringLiteral("ft");
        }
        QLabel* sub = EditKit::label(subtitle, 0xFF94A3B8, 12, QFont::Normal, tile);
        sub->setObjectName(QStringLiteral("waypoint_subtitle_%1").arg(i));
        texts->addWidget(sub);
        line->addLayout(texts, 1);
        QToolButton* altitude = EditKit::iconButton(QStringLiteral("height"), QStringLiteral("Set altitude"),
                                                    QStringLiteral("waypoint_altitude_%1").arg(i), tile);
        connect(altitude, &QToolButton::clicked, this, [this, i] {
            QCoro::Task<> asking = editWaypointAltitude(i);
            Q_UNUSED(asking);
        });
        line->addWidget(altitude);
        QToolButton* remove = EditKit::iconButton(QStringLiteral("delete"), QStringLiteral("Remove"), QStringLiteral("waypoint_remove_%1").arg(i), tile);
        remove->setIcon(MaterialIcons::icon(QStringLiteral("delete"), QColor(0xF8, 0x71, 0x71)));
        connect(remove, &QToolButton::clicked, this, [this, i] {
            if (m_plans) {
                m_plans->add(RemoveWaypoint{i});
            }
        });
        line->addWidget(remove);
        auto* handle = EditKit::glyph(QStringLiteral("drag_handle"), 22, 0xFF64748B, tile);
        handle->setObjectName(QStringLiteral("waypoint_handle_%1").arg(i));
        handle->setToolTip(QStringLiteral("Drag to reorder"));
        handle->setCursor(Qt::OpenHandCursor);
        handle->setProperty("waypointIndex", i);
        handle->installEventFilter(this);
        line->addWidget(handle);
        m_waypoints->addWidget(tile);
    }
}

bool FlightPlanEditScreen::eventFilter(QObject* watched, QEvent* event)
{
    auto* handle = qobject_cast<QWidget*>(watched);
    if (handle && handle->property("waypointIndex").isValid()) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_dragFrom = handle->property("waypointIndex").toInt();
            handle->setCursor(Qt::ClosedHandCursor);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && m_dragFrom >= 0) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = m_waypointsHost->mapFromGlobal(mouse->globalPosition().toPoint());
            // The drop position counts the tiles whose middle lies above the drop point.
            int target = 0;
            for (int i = 0; i < m_waypoints->count(); ++i) {
                if (QWidget* tile = m_waypoints->itemAt(i)->widget(); tile && tile->geometry().center().y() < at.y()) {
                    target = i + 1;
                }
            }
            const int from = m_dragFrom;
            m_dragFrom = -1;
            handle->setCursor(Qt::OpenHandCursor);
            if (target != from && target != from + 1) {
                reorderWaypoint(from, target);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FlightPlanEditScreen::reorderWaypoint(int oldIndex, int newIndex)
{
    if (m_plans) {
        m_plans->add(ReorderWaypoints{oldIndex, newIndex});
    }
}

QCoro::Task<> FlightPlanEditScreen::editWaypointAltitude(int index)
{
    const std::optional<EditingFlightPlan> plan = m_plans ? m_plans->state().editingFlightPlan : std::nullopt;
    if (!plan || index < 0 || index >= static_cast<int>(plan->waypoints.size())) {
        co_return;
    }
    const Waypoint waypoint = plan->waypoints[static_cast<std::size_t>(index)];
    QPointer<FlightPlanEditScreen> self(this);
    auto asking = WaypointAltitudeSheet::ask(this, waypoint);
    const std::optional<QString> text = co_await std::move(asking);
    if (!text || !self || !self->m_plans) {
        co_return;
    }
    // A text that is no whole number leaves the altitude as it was.
    self->m_plans->add(UpdateWaypointAltitude{index, parseWholeNumber(*text)});
}

void FlightPlanEditScreen::renderAircraft()
{
    if (!m_aircraftBox || !m_plans) {
        return;
    }
    const std::vector<Aircraft> fleet = m_aircraft ? m_aircraft->state().aircraft : std::vector<Aircraft>{};
    const std::optional<EditingFlightPlan>& plan = m_plans->state().editingFlightPlan;
    const std::optional<QString> chosen = plan ? plan->aircraftId : std::nullopt;
    while (QLayoutItem* item = m_aircraftBox->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_aircraftCombo = nullptr;
    if (fleet.empty()) {
        auto* box = new QFrame(m_aircraftHost);
        box->setObjectName(QStringLiteral("plan_no_aircraft"));
        box->setStyleSheet(QStringLiteral("#plan_no_aircraft { background: #1E293B; border-radius: 10px; }"));
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(10);
        line->addWidget(EditKit::glyph(QStringLiteral("airplanemode_inactive"), 22, 0xFF64748B, box));
        auto* texts = new QVBoxLayout;
        texts->addWidget(EditKit::label(QStringLiteral("No aircraft configured"), 0xFFCBD5E1, 14, QFont::Normal, box));
        auto* add = new QPushButton(QStringLiteral("Add an aircraft"), box);
        add->setObjectName(QStringLiteral("plan_add_aircraft"));
        add->setCursor(Qt::PointingHandCursor);
        add->setStyleSheet(QStringLiteral("QPushButton { color: #60A5FA; background: transparent; border: none; text-decoration: underline;"
                                          " text-align: left; padding: 0; font-size: 13px; }"));
        connect(add, &QPushButton::clicked, this, [this] {
            if (AppRouter* router = AppRouter::of(this)) {
                router->push(QStringLiteral("/settings/aircraft"));
            }
        });
        texts->addWidget(add, 0, Qt::AlignLeft);
        line->addLayout(texts, 1);
        m_aircraftBox->addWidget(box);
        return;
    }
    m_aircraftCombo = new QComboBox(m_aircraftHost);
    m_aircraftCombo->setObjectName(QStringLiteral("plan_aircraft"));
    m_aircraftCombo->setMinimumHeight(38);
    m_aircraftCombo->setPlaceholderText(QStringLiteral("Choose an aircraft"));
    for (const Aircraft& aircraft : fleet) {
        m_aircraftCombo->addItem(MaterialIcons::icon(QStringLiteral("flight")), aircraft.displayName(), aircraft.id);
    }
    // An aircraft deleted since the plan was saved shows as none chosen; the plan keeps its id
    // until the pilot chooses another.
    m_aircraftCombo->setCurrentIndex(chosen ? m_aircraftCombo->findData(*chosen) : -1);
    connect(m_aircraftCombo, &QComboBox::activated, this, [this](int index) {
        if (m_plans && m_aircraftCombo && index >= 0) {
            m_plans->add(SetAircraftId{m_aircraftCombo->itemData(index).toString()});
        }
    });
    m_aircraftBox->addWidget(PlanEditFields::fieldBox(QStringLiteral("flight"), QStringLiteral("Aircraft"), m_aircraftCombo, m_aircraftHost));
}

void FlightPlanEditScreen::renderSummary(const EditingFlightPlan& plan)
{
    m_summary->setVisible(!plan.waypoints.empty());
    m_summaryRoute->setText(plan.routeString());
    m_summaryCount->setText(QString::number(plan.waypoints.size()) + QStringLiteral(" waypoints"));
}

void FlightPlanEditScreen::saveFlightPlan()
{
    if (!m_plans) {
        return;
    }
    const std::optional<EditingFlightPlan> plan = m_plans->state().editingFlightPlan;
    if (!plan) {
        return;
    }
    const bool nameEmpty = m_nameController->text().isEmpty();
    m_nameError->setVisible(nameEmpty);
    m_nameController->setProperty("error", nameEmpty);
    m_nameController->style()->unpolish(m_nameController);
    m_nameController->style()->polish(m_nameController);
    if (nameEmpty) {
        return;
    }
    const std::optional<int> cruise = parseWholeNumber(m_cruiseAltitudeController->text());
    const QString remarksText = m_remarksController->toPlainText();
    const std::optional<QString> remarks = remarksText.isEmpty() ? std::nullopt : std::optional<QString>(remarksText);
    if (!plan->existingId) {
        m_plans->add(CreateFlightPlan{m_nameController->text(), plan->aircraftId, plan->departure, plan->destination, plan->alternate,
                                      plan->waypoints, std::nullopt, cruise, remarks});
    } else {
        m_plans->add(UpdateFlightPlan{*plan->existingId, m_nameController->text(), plan->aircraftId, plan->departure, plan->destination,
                                      plan->alternate, plan->waypoints, cruise, remarks});
    }
}

FlightPlanBloc* FlightPlanEditScreen::mapFlightPlans() const
{
    // The map's holder is the nearest one above this route's own.
    for (HolderScope* scope = HolderScope::nearest(this); scope; scope = scope->enclosing()) {
        if (scope->provides(std::type_index(typeid(FlightPlanBloc)))) {
            FlightPlanBloc* found = scope->local<FlightPlanBloc>();
            if (found && found != m_plans) {
                return found;
            }
        }
    }
    return nullptr;
}

void FlightPlanEditScreen::openMapToAddWaypoint()
{
    if (!m_plans) {
        return;
    }
    const FlightPlanState& state = m_plans->state();
    // A saved plan becomes the map's route, so the map shows this plan and not whatever route it
    // had: the saved copy as the holder has it (edits not yet saved stay in this form only).
    if (state.editingFlightPlan && state.editingFlightPlan->existingId) {
        const QString id = *state.editingFlightPlan->existingId;
        const auto it = std::find_if(state.flightPlans.begin(), state.flightPlans.end(), [&id](const FlightPlan& p) { return p.id == id; });
        std::optional<FlightPlan> saved = it != state.flightPlans.end() ? std::optional<FlightPlan>(*it) : state.selectedFlightPlan;
        if (FlightPlanBloc* map = mapFlightPlans(); map && saved) {
            map->add(SelectFlightPlan{*saved});
        }
    }
    m_plans->add(EnterFlightPlanningMode{});
    go(QStringLiteral("/map?planningMode=true"));
}

} // namespace qm
