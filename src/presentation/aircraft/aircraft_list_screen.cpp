/*
 * Shows the pilot's aircraft as one of three stacked pages: a progress ring, an empty state or a
 * scrolling list of cards. User actions leave either as events to the holder or as routes pushed
 * on the router; the widgets change no aircraft themselves. Each state change comes back through
 * stateChanged, which reports an error if there is one and then renders again from the holder's
 * state. The cards are rebuilt at each render that shows them, so nothing may keep a pointer to a
 * card across renders. The round add button floats above the pages and is positioned by hand.
 */
#include "presentation/aircraft/aircraft_list_screen.h"

#include "domain/navigation/unit_formatter.h"
#include "presentation/aircraft/aircraft_bloc.h"
#include "presentation/aircraft/aircraft_form_kit.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/confirm_dialog.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/common/responsive.h"
#include "presentation/preferences/preferences_bloc.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

using Kit = AircraftFormKit;

// A card that opens its aircraft when clicked anywhere but on its menu.
class AircraftCardFrame : public QFrame {
public:
    // May be left empty; the release handler tests it before the call.
    std::function<void()> onClick;

protected:
    // Acts on release, and only if the pointer is still inside the card, so dragging off before
    // letting go cancels the click. Labels pass mouse events up to the card, while the enabled
    // menu button keeps its own.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) {
            onClick();
        }
        QFrame::mouseReleaseEvent(event);
    }
};

QWidget* aircraftListStat(const QString& label, const QString& value, const QString& key)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(Kit::label(label, Kit::grey, 12));
    QLabel* v = Kit::label(value, AppTheme::title, 15, 600);
    v->setObjectName(key);
    column->addWidget(v);
    return box;
}

QLabel* aircraftEquipmentChip(const QString& label, bool fitted)
{
    const QRgb color = fitted ? Kit::green : Kit::grey;
    auto* chip = Kit::label(label, color, 12, 600);
    // Replaces the label's style sheet, hence the repeated colour. The fill is the same colour at
    // 0.2 opacity, so one choice of green or grey sets the whole chip.
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 3px 8px;")
                            .arg(QColor::fromRgb(color).name(), AppTheme::rgba(color, 0.2)));
    return chip;
}

} // namespace

// buildEmptyState() runs inside the initialiser list, before m_scroll and m_fab are set, so it
// must not touch either of them. The add button gets the screen as its parent and joins no layout,
// which lets it overlap the list.
AircraftListScreen::AircraftListScreen(AircraftBloc& bloc, QWidget* parent)
    : QWidget(parent), m_bloc(&bloc), m_body(new QStackedLayout), m_loading(new QWidget), m_empty(buildEmptyState()),
      m_scroll(new QScrollArea), m_fab(new QToolButton(this))
{
    setObjectName(QStringLiteral("aircraft_list_screen"));
    auto* back = Kit::iconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), QStringLiteral("aircraft_list_back"));
    connect(back, &QToolButton::clicked, this, [this] { popOrGo(this, QStringLiteral("/settings")); });
    auto* add = Kit::iconButton(QStringLiteral("add"), QStringLiteral("Add aircraft"), QStringLiteral("aircraft_list_add"));
    connect(add, &QToolButton::clicked, this, [this] { navigateToEdit(std::nullopt); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Kit::topBar(back, QStringLiteral("My Aircraft"), {add}));

    auto* loadingLayout = new QVBoxLayout(m_loading);
    auto* ring = new CircularProgressIndicator(QColor::fromRgb(Kit::accent));
    ring->setObjectName(QStringLiteral("aircraft_list_loading"));
    ring->setFixedSize(36, 36);
    loadingLayout->addWidget(ring, 0, Qt::AlignCenter);

    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setObjectName(QStringLiteral("aircraft_list"));

    // The stacked layout needs a widget of its own, because the screen already has the column as
    // its layout.
    auto* bodyHost = new QWidget;
    bodyHost->setLayout(m_body);
    m_body->addWidget(m_loading);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_scroll);
    column->addWidget(bodyHost, 1);

    m_fab->setObjectName(QStringLiteral("aircraft_list_fab"));
    m_fab->setIcon(MaterialIcons::icon(QStringLiteral("add"), Qt::white));
    m_fab->setIconSize(QSize(26, 26));
    m_fab->setToolTip(QStringLiteral("Add aircraft"));
    m_fab->setFixedSize(56, 56);
    m_fab->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 28px; border: none; }").arg(QColor::fromRgb(Kit::accent).name()));
    connect(m_fab, &QToolButton::clicked, this, [this] { navigateToEdit(std::nullopt); });

    // Connected before LoadAircraft is sent, so that no state change the event causes is missed.
    // The lambda checks m_bloc, a QPointer, since the holder is not owned here and may be gone.
    connect(&bloc, &BlocBase::stateChanged, this, [this] {
        if (!m_bloc) {
            return;
        }
        const AircraftState& state = m_bloc->state();
        // The message is shown in addition to the page: render() still follows, so a list that the
        // state kept stays visible under the error.
        if (state.status == AircraftStatus::error && state.errorMessage) {
            if (MessageArea* messages = MessageArea::of(this)) {
                messages->showError(*state.errorMessage);
            }
        }
        render();
    });
    render();
    bloc.add(LoadAircraft{});
}

// Takes 0.75 h of burn off the usable fuel, then turns the rest into hours and the hours into
// miles. With 50 gal, 10 gph and 120 kts: 50 - 7.5 = 42.5 gal, 4.25 h, 510 nm. With 6 gal the rest
// is -1.5, which gives 0 rather than a negative range.
std::optional<double> AircraftListScreen::reserveRangeNm(const Aircraft& aircraft)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // burns; the division below relies on it.
    if (!(aircraft.fuelBurnGph > 0)) {
        return std::nullopt;
    }
    const double cruiseFuel = aircraft.usableFuelGal - 0.75 * aircraft.fuelBurnGph;
    if (cruiseFuel <= 0) {
        return 0.0;
    }
    return cruiseFuel / aircraft.fuelBurnGph * aircraft.cruiseSpeedKts;
}

// Returns the constraining wrapper, not the inner widget, and it is the wrapper that m_empty must
// hold for the stacked layout to switch to it. The object name sits on the inner widget.
QWidget* AircraftListScreen::buildEmptyState()
{
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("aircraft_list_empty"));
    auto* column = new QVBoxLayout(empty);
    column->addStretch(1);
    auto* icon = new QLabel;
    icon->setPixmap(MaterialIcons::icon(QStringLiteral("flight"), QColor::fromRgba(0xFF757575)).pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    QLabel* headline = Kit::label(QStringLiteral("No Aircraft Added"), AppTheme::title, 20, 700);
    headline->setAlignment(Qt::AlignCenter);
    column->addWidget(headline);
    QLabel* text = Kit::label(QStringLiteral("Add your aircraft to calculate fuel requirements, range, and flight times."), Kit::grey, 14);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* add = new QPushButton(MaterialIcons::icon(QStringLiteral("add"), Qt::white), QStringLiteral("Add Aircraft"));
    add->setObjectName(QStringLiteral("aircraft_list_empty_add"));
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 18px; padding: 8px 20px; font-weight: 600; }")
                           .arg(QColor::fromRgb(Kit::accent).name()));
    connect(add, &QPushButton::clicked, this, [this] { navigateToEdit(std::nullopt); });
    column->addSpacing(8);
    column->addWidget(add, 0, Qt::AlignCenter);
    column->addStretch(1);
    return new ConstrainedContent(empty);
}

// Picks the page from the state and may be called at any time. Only the loading status shows the
// ring; every other status, saving and error included, is decided by whether the list has
// aircraft, so the cards stay in view during a save.
void AircraftListScreen::render()
{
    if (!m_bloc) {
        return;
    }
    const AircraftState& state = m_bloc->state();
    if (state.status == AircraftStatus::loading) {
        m_body->setCurrentWidget(m_loading);
    } else if (!state.hasAircraft()) {
        m_body->setCurrentWidget(m_empty);
    } else {
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        // The bottom margin lets the last card scroll clear of the floating button: 56 for the
        // button and 16 for its gap to the edge make 72, which leaves 16 above it.
        column->setContentsMargins(16, 16, 16, 88);
        column->setSpacing(12);
        // Iterates over a sorted copy that ends with the loop, so a card must copy what it needs
        // later.
        for (const Aircraft& aircraft : state.sortedAircraft()) {
            column->addWidget(buildAircraftCard(aircraft, state));
        }
        column->addStretch(1);
        // The scroll area owns its widget and deletes the previous one here, which frees the old
        // cards together with their menus and connections.
        m_scroll->setWidget(new ConstrainedContent(list));
        m_cards = list;
        m_body->setCurrentWidget(m_scroll);
    }
    // On a wide page the add button of the top bar is enough, and with no aircraft the empty page
    // has its own.
    m_fab->setVisible(state.hasAircraft() && Responsive::isCompact(this));
    placeFab();
}

// Builds one card from top to bottom: header with menu, divider, figures, equipment. The state is
// read only to see whether a save is running; the figures come from the aircraft and the
// preferences.
QWidget* AircraftListScreen::buildAircraftCard(const Aircraft& aircraft, const AircraftState& state)
{
    SpeedUnits speedUnits = SpeedUnits::kts;
    DistanceUnits distanceUnits = DistanceUnits::nm;
    // Without a reachable preferences holder, as may be the case before the page is placed, the
    // figures fall back to knots and nautical miles.
    if (PreferencesBloc* prefs = HolderScope::find<PreferencesBloc>(this)) {
        speedUnits = prefs->state().preferences.speedUnits;
        distanceUnits = prefs->state().preferences.distanceUnits;
    }

    auto* card = new AircraftCardFrame;
    card->setObjectName(QStringLiteral("aircraft_card_") + aircraft.id);
    card->setProperty("qmCard", true);
    card->setCursor(Qt::PointingHandCursor);
    // Captured by value, because the reference points into the sorted copy in render() and would
    // dangle by the time of the click.
    card->onClick = [this, aircraft] { navigateToEdit(aircraft); };
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* badge = new QLabel;
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(MaterialIcons::icon(QStringLiteral("flight"), QColor::fromRgb(Kit::accent)).pixmap(24, 24));
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(AppTheme::rgba(Kit::accent, 0.15)));
    header->addWidget(badge);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* tailRow = new QHBoxLayout;
    tailRow->setSpacing(8);
    QLabel* tail = Kit::label(aircraft.tailNumber, AppTheme::title, 18, 700);
    tail->setObjectName(QStringLiteral("aircraft_tail"));
    tailRow->addWidget(tail);
    if (aircraft.isDefault) {
        QLabel* def = Kit::label(QStringLiteral("DEFAULT"), Kit::accent, 10, 700);
        def->setObjectName(QStringLiteral("aircraft_default_badge"));
        def->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 2px 6px;")
                               .arg(QColor::fromRgb(Kit::accent).name(), AppTheme::rgba(Kit::accent, 0.2)));
        tailRow->addWidget(def);
    }
    tailRow->addStretch(1);
    names->addLayout(tailRow);
    QString typeText = aircraft.type;
    // The year is optional: a type "C172" with year 1978 reads "C172 (1978)", without one just
    // "C172".
    if (aircraft.year) {
        typeText += QStringLiteral(" (%1)").arg(*aircraft.year);
    }
    QLabel* type = Kit::label(typeText, Kit::grey, 13);
    type->setObjectName(QStringLiteral("aircraft_type"));
    names->addWidget(type);
    header->addLayout(names, 1);

    auto* menuButton = Kit::iconButton(QStringLiteral("more_vert"), QStringLiteral("More"), QStringLiteral("aircraft_menu_") + aircraft.id);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    // Blocks the menu while a save runs. The render after the next state change builds a new
    // button, so nothing has to enable this one again.
    menuButton->setEnabled(state.status != AircraftStatus::saving);
    // Parented to the button because setMenu() does not take ownership.
    auto* menu = new QMenu(menuButton);
    // The value serves twice, as the end of the object name and as the key that handleMenuAction()
    // compares, so both places must change together. The outer lambda captures by reference and is
    // used only during this call; the inner one runs later and therefore holds copies.
    const auto addAction = [&](const QString& icon, const QString& text, const QString& value, QRgb color) {
        QAction* action = menu->addAction(MaterialIcons::icon(icon, QColor::fromRgb(color)), text);
        action->setObjectName(QStringLiteral("aircraft_menu_") + value);
        connect(action, &QAction::triggered, this, [this, value, aircraft] { handleMenuAction(value, aircraft); });
    };
    addAction(QStringLiteral("edit"), QStringLiteral("Edit"), QStringLiteral("edit"), AppTheme::icon);
    // "&&": a menu reads a single "&" as a mnemonic.
    addAction(QStringLiteral("balance"), QStringLiteral("Weight && Balance"), QStringLiteral("weightBalance"), AppTheme::icon);
    // The default aircraft gets no such entry, as choosing it would change nothing.
    if (!aircraft.isDefault) {
        addAction(QStringLiteral("star"), QStringLiteral("Set as Default"), QStringLiteral("default"), AppTheme::icon);
    }
    addAction(QStringLiteral("delete"), QStringLiteral("Delete"), QStringLiteral("delete"), Kit::red);
    menuButton->setMenu(menu);
    header->addWidget(menuButton, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto* stats = new QHBoxLayout;
    stats->addWidget(aircraftListStat(QStringLiteral("Cruise"), UnitFormatter::speed(speedUnits, aircraft.cruiseSpeedKts), QStringLiteral("aircraft_cruise")), 1);
    // Always in gallons per hour with one decimal; unlike speed and range, the burn follows no
    // unit preference.
    stats->addWidget(aircraftListStat(QStringLiteral("Fuel Burn"), QString::number(aircraft.fuelBurnGph, 'f', 1) + QStringLiteral(" gph"),
                                      QStringLiteral("aircraft_fuel_burn")),
                     1);
    const std::optional<double> range = reserveRangeNm(aircraft);
    // Without a burn there is no finite range to show.
    const QString rangeText = range ? UnitFormatter::distance(distanceUnits, *range, 0) : QStringLiteral("—");
    stats->addWidget(aircraftListStat(QStringLiteral("Range"), rangeText, QStringLiteral("aircraft_range")), 1);
    column->addLayout(stats);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(aircraftEquipmentChip(QStringLiteral("GPS"), aircraft.hasGps));
    chips->addWidget(aircraftEquipmentChip(QStringLiteral("AP"), aircraft.hasAutopilot));
    chips->addWidget(aircraftEquipmentChip(QStringLiteral("ADS-B"), aircraft.hasAdsb));
    chips->addStretch(1);
    QLabel* suffix = Kit::label(aircraft.equipmentSuffix, Kit::grey, 13);
    suffix->setObjectName(QStringLiteral("aircraft_suffix"));
    // Overrides the 13 px font from the label builder. This works because the label's style sheet
    // sets colours only and no font.
    suffix->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    chips->addWidget(suffix);
    column->addLayout(chips);
    return card;
}

// Dispatches on the key given to addAction() in buildAircraftCard(); an unknown key does nothing.
// Editing and weight and balance open a route, the default goes straight to the holder, and
// deleting asks first.
void AircraftListScreen::handleMenuAction(const QString& value, const Aircraft& aircraft)
{
    if (value == QLatin1String("edit")) {
        navigateToEdit(aircraft);
    } else if (value == QLatin1String("weightBalance")) {
        if (AppRouter* router = AppRouter::of(this)) {
            // The route's builder reads the extra back as an Aircraft, so exactly that type must
            // be stored.
            router->push(QStringLiteral("/settings/aircraft/weight-balance"), std::any(aircraft));
        }
    } else if (value == QLatin1String("default")) {
        if (m_bloc) {
            m_bloc->add(SetDefaultAircraft{aircraft.id});
        }
    } else if (value == QLatin1String("delete")) {
        // The returned task is dropped on purpose of the call: a QCoro task starts at once and
        // runs on without its handle.
        showDeleteConfirmation(aircraft);
    }
}

// An empty std::any means a new aircraft. The optional is unwrapped first, because the edit route
// looks for an Aircraft and would not recognise a std::optional<Aircraft>.
void AircraftListScreen::navigateToEdit(const std::optional<Aircraft>& aircraft)
{
    if (AppRouter* router = AppRouter::of(this)) {
        router->push(QStringLiteral("/settings/aircraft/edit"), aircraft ? std::any(*aircraft) : std::any());
    }
}

// Takes the aircraft by value so that the coroutine frame owns it. A reference could die while the
// dialog is open, since a render deletes the card and the menu lambda that held the aircraft.
QCoro::Task<void> AircraftListScreen::showDeleteConfirmation(Aircraft aircraft)
{
    QPointer<AircraftListScreen> self(this);
    const bool confirmed = co_await ConfirmDialog::show(this, QStringLiteral("Delete ") + aircraft.tailNumber + QStringLiteral("?"),
                                                        QStringLiteral("This aircraft will be permanently deleted. This action cannot be undone."),
                                                        QStringLiteral("Delete"), true);
    // The screen or its holder may have been destroyed during the wait. The self test must come
    // first, as the last test reads a member through it.
    if (!self || !confirmed || !self->m_bloc) {
        co_return;
    }
    self->m_bloc->add(DeleteAircraft{aircraft.id});
}

// Both steps depend on the size: compactness decides whether the button shows, and its place is
// counted from the right and bottom edges.
void AircraftListScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_bloc) {
        m_fab->setVisible(m_bloc->state().hasAircraft() && Responsive::isCompact(this));
    }
    placeFab();
}

// Renders again because the constructor's render may have run before the preferences could be
// found.
void AircraftListScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The pilot's units are read from the session's holder, reachable once the page is placed.
    render();
}

// Keeps a 16 px gap to the bottom right corner: on a 400 by 800 screen the 56 px button goes to
// 328, 728. Raising it keeps it above the page widgets, which are its siblings.
void AircraftListScreen::placeFab()
{
    m_fab->move(width() - m_fab->width() - 16, height() - m_fab->height() - 16);
    m_fab->raise();
}

} // namespace qm
