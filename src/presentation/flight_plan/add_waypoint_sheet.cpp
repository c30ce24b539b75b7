#include "presentation/flight_plan/add_waypoint_sheet.h"

#include "presentation/common/app_theme.h"

#include "core/log/app_logger.h"
#include "data/flight_plan/waypoint_search_service.h"
#include "domain/navigation/unit_formatter.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/material_icons.h"
#include "presentation/flight_plan/atc_frequency_picks.h"
#include "presentation/route/route_panel_kit.h"
#include "presentation/route/route_sheet_frame.h"
#include "presentation/route/waypoint_kind_style.h"
#include "presentation/common/tap_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

// The kind's symbol on its tinted tile.
class AddWaypointKindTile : public QWidget {
public:
    explicit AddWaypointKindTile(WaypointSearchResultType type) : m_type(type) { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        WaypointKindStyle::of(m_type).paint(painter, QRectF(rect()), 20, true);
    }

private:
    WaypointSearchResultType m_type;
};

// A result card on its slate background; a tap anywhere but on a chip runs onTap.
TapCard* addWaypointCard(const QString& objectName, std::function<void()> onTap)
{
    auto* card = new TapCard(std::move(onTap));
    card->setObjectName(objectName);
    card->setAttribute(Qt::WA_StyledBackground);
    // Identifiers may hold characters a selector can't: the property marks the card alone.
    card->setProperty("waypointCard", true);
    card->setStyleSheet(QStringLiteral("QFrame[waypointCard=\"true\"] { background: #1E293B; border-radius: 10px; }"));
    return card;
}

QPushButton* addWaypointChip(const QString& objectName, const QString& icon, const QString& text, QRgb colour)
{
    auto* chip = new QPushButton(text);
    chip->setObjectName(objectName);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setIcon(MaterialIcons::icon(icon, QColor::fromRgba(colour)));
    chip->setFixedHeight(28);
    chip->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 8px; background: transparent;"
                                       " padding: 0 8px; font-size: 12px; font-weight: 600; }"
                                       "QPushButton:hover { background: %3; }")
                            .arg(QColor::fromRgba(colour).name(), AppTheme::rgba(colour, 0.5), AppTheme::rgba(colour, 0.12)));
    return chip;
}

QString addWaypointMhz(double mhz)
{
    return QString::number(mhz, 'f', 3);
}

} // namespace

AddWaypointSheet::AddWaypointSheet(AddWaypointSheetInputs inputs, AddWaypointSheetCallbacks callbacks, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("add_waypoint_sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    RouteSheetFrame::addHeader(column, {QStringLiteral("add_location_alt"), 0xFFD946EF, 24, QStringLiteral("Add Waypoint"), QString(),
                                        formatPosition(m_inputs.position), QStringLiteral("add_waypoint_position"), true});

    auto* quick = new QHBoxLayout;
    quick->setContentsMargins(12, 4, 12, 4);
    quick->setSpacing(8);
    const auto quickAction = [&](const QString& key, const QString& icon, const QString& text, QRgb colour, std::function<void()> action) {
        auto* button = new QPushButton(MaterialIcons::icon(icon, QColor::fromRgba(colour)), text);
        button->setObjectName(key);
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedHeight(40);
        button->setIconSize(QSize(18, 18));
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 10px;"
                                             " font-size: 12px; font-weight: 600; }"
                                             "QPushButton:hover { background: %3; }")
                                  .arg(QColor::fromRgba(colour).name(), AppTheme::rgba(colour, 0.15), AppTheme::rgba(colour, 0.25)));
        connect(button, &QPushButton::clicked, this, std::move(action));
        quick->addWidget(button, 1);
    };
    quickAction(QStringLiteral("add_gps_point_quick_action"), QStringLiteral("gps_fixed"), QStringLiteral("Add GPS Point"), 0xFF3B82F6,
                [this] { act(AddCoordinateWaypoint{m_inputs.position, std::nullopt}); });
    quickAction(QStringLiteral("save_waypoint_quick_action"), QStringLiteral("flag"), QStringLiteral("Save Waypoint"), 0xFFFBBF24, [this] {
        // This sheet closes before the save dialog opens.
        const auto save = m_callbacks.onSaveWaypoint;
        if (m_callbacks.onClose) {
            m_callbacks.onClose();
        }
        if (save) {
            save();
        }
    });
    if (m_inputs.currentPosition) {
        quickAction(QStringLiteral("direct_to_here_quick_action"), QStringLiteral("navigation"), QStringLiteral("Direct To Here"), 0xFFD946EF,
                    [this] {
                        Waypoint target;
                        target.type = WaypointType::coordinate;
                        target.identifier = QStringLiteral("GPS");
                        target.location = m_inputs.position;
                        act(DirectToNewPoint{target, *m_inputs.currentPosition});
                    });
    }
    column->addLayout(quick);

    m_tabs = RouteSheetFrame::tabBar(QStringLiteral("add_waypoint_tabs"),
                                     {QStringLiteral("All Nearby"), QStringLiteral("Airports Only"), QStringLiteral("Frequencies")});
    column->addWidget(m_tabs);
    m_pages = new QStackedWidget;
    m_pages->addWidget(RouteSheetFrame::scrollList(QStringLiteral("add_waypoint_all_nearby"), &m_nearbyList));
    m_pages->addWidget(RouteSheetFrame::scrollList(QStringLiteral("add_waypoint_airports"), &m_airportList));
    m_pages->addWidget(RouteSheetFrame::scrollList(QStringLiteral("add_waypoint_frequencies"), &m_frequencyList));
    column->addWidget(m_pages, 1);
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    rebuildAll();
    loadNearbyWaypoints();
}

QString AddWaypointSheet::formatPosition(LatLng position)
{
    return QString::number(position.latitude, 'f', 4) + QStringLiteral(", ") + QString::number(position.longitude, 'f', 4);
}

void AddWaypointSheet::setTab(int index)
{
    m_tabs->setCurrentIndex(index);
}

int AddWaypointSheet::tab() const
{
    return m_tabs->currentIndex();
}

void AddWaypointSheet::setNearby(MapNearbyAirports nearby)
{
    m_inputs.nearby = std::move(nearby);
    rebuildAll();
}

void AddWaypointSheet::act(FlightPlanEvent event)
{
    if (m_done) {
        return;
    }
    m_done = true;
    if (m_callbacks.send) {
        m_callbacks.send(std::move(event));
    }
    if (m_callbacks.onClose) {
        m_callbacks.onClose();
    }
}

QCoro::Task<> AddWaypointSheet::loadNearbyWaypoints()
{
    if (!m_inputs.searchService) {
        co_return;
    }
    m_searching = true;
    rebuildNearby();
    QPointer<AddWaypointSheet> self(this);
    std::shared_ptr<WaypointSearchService> service = m_inputs.searchService;
    QList<WaypointSearchResult> found;
    try {
        auto searching = service->getWaypointsNearby(m_inputs.position, kNearbyLimit);
        found = co_await std::move(searching);
    } catch (const std::exception& error) {
        AppLogger::warning(QStringLiteral("AddWaypointSheet"), QStringLiteral("nearby search failed: %1").arg(QString::fromUtf8(error.what())));
    }
    if (!self) {
        co_return;
    }
    m_results = std::move(found);
    m_searching = false;
    rebuildNearby();
}

void AddWaypointSheet::rebuildAll()
{
    rebuildNearby();
    rebuildAirports();
    rebuildFrequencies();
}

void AddWaypointSheet::rebuildNearby()
{
    RouteSheetFrame::clear(m_nearbyList);
    if (m_searching || m_inputs.nearby.loading) {
        m_nearbyList->addWidget(RouteSheetFrame::progress(QStringLiteral("add_waypoint_nearby_loading"), QStringLiteral("Searching…")));
        m_nearbyList->addStretch();
        return;
    }
    if (m_results.isEmpty()) {
        m_nearbyList->addWidget(RouteSheetFrame::message(QStringLiteral("add_waypoint_no_nearby"), QStringLiteral("search_off"), 0xFF475569, QStringLiteral("No waypoints nearby")));
        m_nearbyList->addStretch();
        return;
    }
    for (const WaypointSearchResult& result : m_results) {
        auto* card = addWaypointCard(QStringLiteral("add_waypoint_result_") + result.identifier(),
                                     [this, result] { act(AddWaypoint{result.toWaypoint(), std::nullopt}); });
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(10, 8, 10, 8);
        column->setSpacing(6);
        auto* top = new QHBoxLayout;
        top->setSpacing(10);
        top->addWidget(new AddWaypointKindTile(result.type()));
        auto* names = new QVBoxLayout;
        names->setSpacing(0);
        auto* ident = RoutePanelKit::label(result.identifier(), 0xFFFFFFFF, 14);
        ident->setFont(RoutePanelKit::mono(14, QFont::Bold));
        names->addWidget(ident);
        auto* name = RoutePanelKit::label(result.name(), 0xFF94A3B8, 12);
        name->setMinimumWidth(40);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        names->addWidget(name);
        top->addLayout(names, 1);
        if (result.distanceNm()) {
            auto* right = new QVBoxLayout;
            right->setSpacing(0);
            auto* distance = RoutePanelKit::label(UnitFormatter::distance(m_inputs.distanceUnits, *result.distanceNm()), 0xFFCBD5E1, 12, QFont::DemiBold);
            distance->setAlignment(Qt::AlignRight);
            right->addWidget(distance);
            auto* subtitle = RoutePanelKit::label(result.subtitle(), 0xFF64748B, 11);
            subtitle->setAlignment(Qt::AlignRight);
            right->addWidget(subtitle);
            top->addLayout(right);
        }
        column->addLayout(top);
        auto* chips = new QHBoxLayout;
        chips->setSpacing(6);
        auto* add = addWaypointChip(QStringLiteral("add_to_route_") + result.identifier(), QStringLiteral("add"), QStringLiteral("Add to Route"), 0xFFD946EF);
        connect(add, &QPushButton::clicked, this, [this, result] { act(AddWaypoint{result.toWaypoint(), std::nullopt}); });
        chips->addWidget(add, 1);
        if (m_inputs.currentPosition) {
            auto* direct = addWaypointChip(QStringLiteral("direct_to_") + result.identifier(), QStringLiteral("navigation"), QStringLiteral("Direct To"), 0xFF3B82F6);
            connect(direct, &QPushButton::clicked, this,
                    [this, result] { act(DirectToNewPoint{result.toWaypoint(), *m_inputs.currentPosition}); });
            chips->addWidget(direct);
        }
        if (result.type() == WaypointSearchResultType::airport) {
            auto* info = addWaypointChip(QStringLiteral("info_") + result.identifier(), QStringLiteral("info"), QStringLiteral("Info"), 0xFF94A3B8);
            connect(info, &QPushButton::clicked, this, [this, id = result.identifier()] {
                if (m_callbacks.onClose) {
                    m_callbacks.onClose();
                }
                if (m_callbacks.onViewAirportInfo) {
                    m_callbacks.onViewAirportInfo(id);
                }
            });
            chips->addWidget(info);
        }
        column->addLayout(chips);
        m_nearbyList->addWidget(card);
    }
    m_nearbyList->addStretch();
}

void AddWaypointSheet::rebuildAirports()
{
    RouteSheetFrame::clear(m_airportList);
    auto* header = new QHBoxLayout;
    auto* title = RoutePanelKit::label(MaterialIcons::glyph(QStringLiteral("local_airport")), 0xFF94A3B8, 14);
    title->setFont(MaterialIcons::font(14));
    header->addWidget(title);
    header->addWidget(RoutePanelKit::label(QStringLiteral("NEARBY AIRPORTS"), 0xFF94A3B8, 11, QFont::Bold), 1);
    if (m_inputs.nearby.loading) {
        header->addWidget(RoutePanelKit::label(QStringLiteral("…"), 0xFF94A3B8, 12));
    }
    auto* headerBox = new QWidget;
    headerBox->setLayout(header);
    m_airportList->addWidget(headerBox);
    if (m_inputs.nearby.loading) {
        m_airportList->addWidget(RouteSheetFrame::progress(QStringLiteral("add_waypoint_airports_loading"), QStringLiteral("Searching…")));
        m_airportList->addStretch();
        return;
    }
    if (m_inputs.nearby.airports.empty()) {
        m_airportList->addWidget(RouteSheetFrame::message(QStringLiteral("add_waypoint_no_airports"), QStringLiteral("search_off"), 0xFF475569, QStringLiteral("No airports nearby")));
        m_airportList->addStretch();
        return;
    }
    for (const Airport& airport : m_inputs.nearby.airports) {
        const QString id = airport.icaoId.value_or(airport.id);
        auto* card = addWaypointCard(QStringLiteral("add_waypoint_airport_") + id, [this, airport] { act(AddAirportWaypoint{airport}); });
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(10, 8, 10, 8);
        column->setSpacing(6);
        auto* top = new QHBoxLayout;
        auto* badge = RoutePanelKit::label(id, airport.hasControlTower ? 0xFF60A5FA : 0xFFFFFFFF, 12);
        badge->setFont(RoutePanelKit::mono(12, QFont::Bold));
        badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 3px 6px;")
                                 .arg(airport.hasControlTower ? QStringLiteral("#60A5FA") : QStringLiteral("#FFFFFF"),
                                      airport.hasControlTower ? AppTheme::rgba(0xFF2563EB, 0.3) : QStringLiteral("#334155")));
        top->addWidget(badge);
        auto* names = new QVBoxLayout;
        names->setSpacing(0);
        auto* name = RoutePanelKit::label(airport.name, 0xFFFFFFFF, 13, QFont::DemiBold);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        names->addWidget(name);
        auto* city = RoutePanelKit::label(airport.city, 0xFF94A3B8, 12);
        city->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        names->addWidget(city);
        top->addLayout(names, 1);
        double distanceNm = 0;
        double bearing = 0;
        try {
            distanceNm = airport.distanceFrom(m_inputs.position);
            bearing = airport.bearingFrom(m_inputs.position);
        } catch (const std::exception&) {
        }
        auto* right = new QVBoxLayout;
        right->setSpacing(0);
        auto* distance = RoutePanelKit::label(UnitFormatter::distance(m_inputs.distanceUnits, distanceNm), 0xFFCBD5E1, 12, QFont::DemiBold);
        distance->setAlignment(Qt::AlignRight);
        right->addWidget(distance);
        auto* course = RoutePanelKit::label(QStringLiteral("➤ %1°").arg(std::lround(bearing)), 0xFF64748B, 11);
        course->setObjectName(QStringLiteral("add_waypoint_bearing_") + id);
        course->setAlignment(Qt::AlignRight);
        right->addWidget(course);
        top->addLayout(right);
        column->addLayout(top);
        auto* chips = new QHBoxLayout;
        chips->setSpacing(6);
        auto* add = addWaypointChip(QStringLiteral("add_airport_") + id, QStringLiteral("add"), QStringLiteral("Add to Route"), 0xFFD946EF);
        connect(add, &QPushButton::clicked, this, [this, airport] { act(AddAirportWaypoint{airport}); });
        chips->addWidget(add, 1);
        if (m_inputs.currentPosition) {
            auto* direct = addWaypointChip(QStringLiteral("direct_to_airport_") + id, QStringLiteral("navigation"), QStringLiteral("Direct To"), 0xFF3B82F6);
            connect(direct, &QPushButton::clicked, this, [this, airport, id] {
                Waypoint target;
                target.type = WaypointType::airport;
                target.identifier = id;
                target.location = airport.location;
                act(DirectToNewPoint{target, *m_inputs.currentPosition});
            });
            chips->addWidget(direct);
        }
        auto* info = addWaypointChip(QStringLiteral("info_airport_") + id, QStringLiteral("info"), QStringLiteral("Info"), 0xFF94A3B8);
        connect(info, &QPushButton::clicked, this, [this, id] {
            if (m_callbacks.onClose) {
                m_callbacks.onClose();
            }
            if (m_callbacks.onViewAirportInfo) {
                m_callbacks.onViewAirportInfo(id);
            }
        });
        chips->addWidget(info);
        column->addLayout(chips);
        m_airportList->addWidget(card);
    }
    m_airportList->addStretch();
}

void AddWaypointSheet::rebuildFrequencies()
{
    RouteSheetFrame::clear(m_frequencyList);
    const MapNearbyAirports& nearby = m_inputs.nearby;
    if (!nearby.traconLookupComplete) {
        m_frequencyList->addWidget(RouteSheetFrame::progress(QStringLiteral("add_waypoint_frequencies_loading"), QStringLiteral("Searching…")));
        m_frequencyList->addStretch();
        return;
    }
    const std::vector<NearbyAtcFrequency> vhf = AtcFrequencyPicks::vhf(nearby.atcFrequencies);
    if (vhf.empty()) {
        m_frequencyList->addWidget(RouteSheetFrame::message(QStringLiteral("add_waypoint_no_frequencies"), QStringLiteral("headset_off"), 0xFF475569, QStringLiteral("No frequencies found nearby")));
        m_frequencyList->addStretch();
        return;
    }
    const auto distanceText = [this](const NearbyAtcFrequency& f) {
        return f.airportDisplayId + QStringLiteral(" (") + UnitFormatter::distance(m_inputs.distanceUnits, f.airportDistanceNm, 0) + QStringLiteral(")");
    };
    // The summary bar: the approach to call (none outside every TRACON) and the center.
    const std::optional<NearbyAtcFrequency> approach =
        nearby.traconLookupComplete && !nearby.traconId ? std::nullopt : AtcFrequencyPicks::findApproachFrequency(nearby.atcFrequencies, m_inputs.position);
    const std::optional<NearbyAtcFrequency> center = AtcFrequencyPicks::findCenterFrequency(nearby.atcFrequencies);
    if (approach || center) {
        auto* bar = new QFrame;
        bar->setObjectName(QStringLiteral("atc_frequency_bar"));
        bar->setAttribute(Qt::WA_StyledBackground);
        bar->setStyleSheet(QStringLiteral("#atc_frequency_bar { background: rgba(34,211,238,30); border: 1px solid rgba(34,211,238,90);"
                                          " border-radius: 10px; }"));
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(10, 8, 10, 8);
        auto* headset = new QLabel(MaterialIcons::glyph(QStringLiteral("headset_mic")));
        headset->setFont(MaterialIcons::font(20));
        headset->setStyleSheet(QStringLiteral("color: #22D3EE; background: transparent;"));
        row->addWidget(headset);
        const auto column = [&](const QString& key, const NearbyAtcFrequency& f, std::optional<QString> label, std::optional<QString> subtitle) {
            auto* box = new QVBoxLayout;
            box->setSpacing(0);
            auto* first = RoutePanelKit::label(label.value_or(AtcFrequencyPicks::shortLabel(f)) + QStringLiteral(" ") +
                                                   addWaypointMhz(f.frequency.frequency),
                                               0xFFFFFFFF, 13, QFont::Bold);
            first->setObjectName(key);
            box->addWidget(first);
            box->addWidget(RoutePanelKit::label(subtitle.value_or(distanceText(f)), 0xFF94A3B8, 11));
            row->addLayout(box, 1);
        };
        if (approach) {
            column(QStringLiteral("atc_bar_approach"), *approach,
                   AtcFrequencyPicks::displayName(*approach) +
                       (approach->frequency.type == FrequencyType::departure ? QStringLiteral(" DEP") : QStringLiteral(" APP")),
                   distanceText(*approach));
        }
        if (approach && center) {
            auto* rule = new QWidget;
            rule->setFixedWidth(1);
            rule->setAttribute(Qt::WA_StyledBackground);
            rule->setStyleSheet(QStringLiteral("background: #334155;"));
            row->addWidget(rule);
        }
        if (center) {
            column(QStringLiteral("atc_bar_center"), *center,
                   nearby.artccId ? std::optional<QString>(*nearby.artccId + QStringLiteral(" CTR")) : std::nullopt, nearby.artccName);
        }
        m_frequencyList->addWidget(bar);
    }
    if (nearby.traconId) {
        m_frequencyList->addWidget(
            RoutePanelKit::label(*nearby.traconId + QStringLiteral(" — ") + nearby.traconName.value_or(QStringLiteral("TRACON")), 0xFFCBD5E1, 12));
    }
    if (nearby.artccId) {
        m_frequencyList->addWidget(
            RoutePanelKit::label(*nearby.artccId + QStringLiteral(" — ") + nearby.artccName.value_or(QStringLiteral("Center")), 0xFFCBD5E1, 12));
    }
    const auto section = [&](const QString& title, const QString& key, const std::vector<NearbyAtcFrequency>& entries) {
        if (entries.empty()) {
            return;
        }
        auto* heading = RoutePanelKit::label(MaterialIcons::glyph(title.contains(QStringLiteral("CENTER")) ? QStringLiteral("cell_tower")
                                                                                                           : QStringLiteral("headset_mic")) +
                                                 QStringLiteral("  ") + title,
                                             0xFF94A3B8, 11, QFont::Bold);
        QFont font = heading->font();
        font.setFamilies({QStringLiteral("sans-serif"), MaterialIcons::family()});
        heading->setFont(font);
        m_frequencyList->addWidget(heading);
        int n = 0;
        for (const NearbyAtcFrequency& f : AtcFrequencyPicks::deduplicateByFreq(entries)) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("%1_%2").arg(key).arg(n++));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(4, 2, 4, 2);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            QString first = AtcFrequencyPicks::shortLabel(f) + QStringLiteral(" — ") + AtcFrequencyPicks::displayName(f);
            if (f.frequency.sectorization && !f.frequency.sectorization->isEmpty()) {
                first += QStringLiteral(" ;") + *f.frequency.sectorization;
            }
            auto* name = RoutePanelKit::label(first, 0xFFFFFFFF, 13, QFont::DemiBold);
            name->setObjectName(QStringLiteral("frequency_name"));
            texts->addWidget(name);
            texts->addWidget(RoutePanelKit::label(QStringLiteral("from ") + distanceText(f), 0xFF94A3B8, 11));
            line->addLayout(texts, 1);
            auto* mhz = RoutePanelKit::label(addWaypointMhz(f.frequency.frequency), 0xFF22D3EE, 14);
            mhz->setObjectName(QStringLiteral("frequency_mhz"));
            mhz->setFont(RoutePanelKit::mono(14, QFont::Bold));
            line->addWidget(mhz);
            m_frequencyList->addWidget(row);
        }
    };
    std::vector<NearbyAtcFrequency> approaches;
    std::vector<NearbyAtcFrequency> centers;
    for (const NearbyAtcFrequency& f : vhf) {
        if (f.frequency.type == FrequencyType::approach || f.frequency.type == FrequencyType::departure) {
            approaches.push_back(f);
        } else if (f.frequency.type == FrequencyType::center) {
            centers.push_back(f);
        }
    }
    section(QStringLiteral("APPROACH / DEPARTURE"), QStringLiteral("approach_frequency"), approaches);
    section(QStringLiteral("CENTER"), QStringLiteral("center_frequency"), centers);
    m_frequencyList->addStretch();
}

AdaptiveSheet* AddWaypointSheet::open(QWidget* context, AddWaypointSheetInputs inputs, AddWaypointSheetCallbacks callbacks,
                                      std::function<void(QObject*, std::function<void()>)> watchNearby,
                                      std::function<MapNearbyAirports()> readNearby)
{
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 520;
    options.dialogMaxHeight = 680;
    options.initialChildSize = 0.6;
    options.maxChildSize = 0.9;
    return AdaptiveSheet::open(
        context,
        [inputs = std::move(inputs), callbacks = std::move(callbacks), watchNearby, readNearby](AdaptiveSheet& sheet) mutable -> QWidget* {
            AddWaypointSheetCallbacks bound = callbacks;
            QPointer<AdaptiveSheet> owner(&sheet);
            const auto userClose = callbacks.onClose;
            bound.onClose = [owner, userClose] {
                if (owner) {
                    owner->dismiss();
                }
                if (userClose) {
                    userClose();
                }
            };
            auto* content = new AddWaypointSheet(inputs, bound);
            if (watchNearby && readNearby) {
                QPointer<AddWaypointSheet> guarded(content);
                watchNearby(content, [guarded, readNearby] {
                    if (guarded) {
                        guarded->setNearby(readNearby());
                    }
                });
            }
            return content;
        },
        options);
}

} // namespace qm
