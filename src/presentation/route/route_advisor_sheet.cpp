/*
 * Shows suggested routes between two airports, rated against cruise altitude and speed, and hands
 * the chosen one back with its waypoints. load() lets the live request and the local queries
 * overlap, shows the local routes first and adds the live ones when they arrive. rebuild() throws
 * the list away and draws it again from the members, so these are set before it is called. A card
 * offers two paths: its eye resolves the route text for a preview, a tap resolves it and applies
 * the route.
 */
#include "presentation/route/route_advisor_sheet.h"

#include "core/log/app_logger.h"
#include "data/aviation/route_advisor_local_data_source.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/material_icons.h"
#include "presentation/route/route_panel_kit.h"
#include "presentation/common/tap_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

struct AdvisorSection {
    SuggestedRouteSource source;
    const char* title;
    QRgb colour;
};

// The order here is the order on screen. rebuild() shows a route only under the entry of its
// source, so a source without an entry would not appear in the list.
constexpr AdvisorSection kAdvisorSections[] = {
    {SuggestedRouteSource::flightService, "Flight Service · live", 0xFF22D3EE},
    {SuggestedRouteSource::tec, "TEC routes", 0xFFFBBF24},
    {SuggestedRouteSource::preferred, "FAA preferred routes", 0xFF60A5FA},
    {SuggestedRouteSource::cdr, "Coded departure routes", 0xFF4ADE80},
};

QLabel* advisorMetaChip(const QString& text, bool amber = false)
{
    auto* chip = new QLabel(text);
    chip->setStyleSheet(amber ? QStringLiteral("color: #FBBF24; background: rgba(251,191,36,40); border: 1px solid rgba(251,191,36,110);"
                                               " border-radius: 6px; padding: 1px 6px; font-size: 11px; font-weight: 600;")
                              : QStringLiteral("color: #CBD5E1; background: #334155; border-radius: 6px; padding: 1px 6px; font-size: 11px;"));
    return chip;
}

} // namespace

RouteAdvisorSheet::RouteAdvisorSheet(RouteAdvisorInputs inputs, Apply onApply, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_onApply(std::move(onApply))
{
    setObjectName(QStringLiteral("route_advisor_sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(6);
    auto* title = new QHBoxLayout;
    title->setContentsMargins(16, 0, 16, 0);
    auto* mark = new QLabel(MaterialIcons::glyph(QStringLiteral("route")));
    mark->setFont(MaterialIcons::font(20));
    mark->setStyleSheet(QStringLiteral("color: #E879F9;"));
    title->addWidget(mark);
    auto* heading = RoutePanelKit::label(QStringLiteral("Routes ") + m_inputs.departureId + QStringLiteral(" → ") + m_inputs.destinationId,
                                         0xFFFFFFFF, 17, QFont::Bold);
    heading->setObjectName(QStringLiteral("route_advisor_title"));
    title->addWidget(heading, 1);
    column->addLayout(title);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_body = new QVBoxLayout(m_content);
    m_body->setContentsMargins(12, 4, 12, 4);
    m_body->setSpacing(8);
    scroll->setWidget(m_content);
    scroll->setMinimumHeight(440);
    column->addWidget(scroll, 1);
    // m_body has to exist before both calls. rebuild() draws the first state, and load() calls it
    // again as results come in. A QCoro task starts running when called, so without a data source
    // that second rebuild() happens before the constructor ends.
    rebuild();
    load();
}

// With XYZ and ABC unresolved the caption reads "Partial preview — XYZ, ABC not plottable · filed
// route text is unaffected".
QString RouteAdvisorSheet::previewCaption(const QStringList& unresolved)
{
    if (unresolved.isEmpty()) {
        return QStringLiteral("Tap the route to apply it");
    }
    return QStringLiteral("Partial preview — ") + unresolved.join(QStringLiteral(", ")) +
           QStringLiteral(" not plottable · filed route text is unaffected");
}

RouteFit RouteAdvisorSheet::fit(const SuggestedRoute& route) const
{
    return rateRouteFit(route, m_inputs.cruiseAltitude, m_inputs.cruiseSpeedKts);
}

bool RouteAdvisorSheet::allMismatch() const
{
    // std::all_of is true for an empty range, which would report a mismatch where there are no
    // routes.
    if (m_routes.isEmpty()) {
        return false;
    }
    return std::all_of(m_routes.begin(), m_routes.end(), [this](const SuggestedRoute& r) { return fit(r).fitClass == RouteFitClass::mismatch; });
}

// Runs in two stages, local routes and then live ones. The live request is started before the
// first local wait, so its time overlaps with the queries, but its result is read only after the
// local routes have been drawn.
QCoro::Task<> RouteAdvisorSheet::load()
{
    QPointer<RouteAdvisorSheet> self(this);
    // The flight service runs while the local queries run.
    // The loader is copied into this frame: its closure must outlive the request even when the
    // sheet goes first.
    const auto loadLive = m_inputs.loadFlightServiceRoutes;
    std::optional<QCoro::Task<QList<SuggestedRoute>>> flightService;
    if (loadLive) {
        flightService.emplace(loadLive());
    }
    bool hasData = false;
    QList<SuggestedRoute> local;
    bool failed = false;
    if (m_inputs.routeDataSource) {
        std::shared_ptr<RouteAdvisorLocalDataSource> source = m_inputs.routeDataSource;
        try {
            auto asking = source->hasRouteData();
            hasData = co_await std::move(asking);
            if (hasData) {
                auto routes = source->getSuggestedRoutes(m_inputs.departureId, m_inputs.destinationId, m_inputs.destinationLocation,
                                                         m_inputs.departureLocation);
                local = co_await std::move(routes);
            }
        } catch (const std::exception& error) {
            // An unreadable database is reported like one without route tables, not as a spinner.
            failed = true;
            hasData = false;
            AppLogger::warning(QStringLiteral("RouteAdvisorSheet"), QStringLiteral("route query failed: %1").arg(QString::fromUtf8(error.what())));
        }
    }
    // The sheet may have been closed during the queries, so self is tested before the results are
    // stored in members.
    if (!self) {
        co_return;
    }
    m_hasRouteData = hasData;
    m_localFailed = failed;
    m_routes = local;
    m_loading = false;
    rebuild();
    if (!flightService) {
        co_return;
    }
    const QList<SuggestedRoute> live = co_await std::move(*flightService);
    if (!self || live.isEmpty()) {
        co_return;
    }
    // Appending keeps the positions of the local routes, on which m_expandedIndex and the card
    // names depend: with three local routes the first live one gets index 3, and an open preview
    // stays on its card. On screen the live group still comes first, by the section order.
    m_routes.append(live);
    rebuild();
}

void RouteAdvisorSheet::rebuild()
{
    while (QLayoutItem* item = m_body->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // rebuild() can run inside the click of an eye button that sits in one of these cards.
            // deleteLater() lets that click finish before the button is destroyed, and hide()
            // removes the old card from view until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (m_loading) {
        auto* spinner = RoutePanelKit::label(QStringLiteral("Looking up routes…"), 0xFF94A3B8, 13);
        spinner->setObjectName(QStringLiteral("route_advisor_loading"));
        spinner->setAlignment(Qt::AlignCenter);
        spinner->setMinimumHeight(120);
        m_body->addWidget(spinner);
        m_body->addStretch();
        return;
    }
    // No routes can mean two things: tables present but without this pair, or no usable tables.
    // m_hasRouteData tells them apart, and a failed query counts as the second.
    if (m_routes.isEmpty()) {
        const QString first = m_hasRouteData ? QStringLiteral("No published routes for this pair.")
                                              : QStringLiteral("Route data isn't in your aviation database yet.");
        const QString second = m_hasRouteData
                                   ? QStringLiteral("TEC and preferred routes cover busy corridors — many GA city pairs simply have none.")
                                   : QStringLiteral("Install the latest data update and try again.");
        auto* text = RoutePanelKit::label(first + QStringLiteral("\n") + second, 0xFF94A3B8, 13);
        text->setObjectName(QStringLiteral("route_advisor_empty"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        text->setMinimumHeight(120);
        m_body->addWidget(text);
        m_body->addStretch();
        return;
    }
    if (allMismatch()) {
        auto* note = RoutePanelKit::label(QStringLiteral("No published routes match your aircraft and altitude — the routes below are shown "
                                                         "for reference. Low-altitude IFR on pairs like this is typically filed direct or via airways."),
                                          0xFFFBBF24, 12);
        note->setObjectName(QStringLiteral("route_advisor_mismatch_note"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color: #FBBF24; background: rgba(251,191,36,30); border: 1px solid rgba(251,191,36,90);"
                                           " border-radius: 8px; padding: 8px;"));
        m_body->addWidget(note);
    }
    for (const AdvisorSection& section : kAdvisorSections) {
        std::vector<int> indices;
        for (int i = 0; i < m_routes.size(); ++i) {
            if (m_routes[i].source == section.source) {
                indices.push_back(i);
            }
        }
        if (indices.empty()) {
            continue;
        }
        // Best score first; the stable sort leaves ties in their loaded order. Scores 2, 5, 5 at
        // positions 0, 1, 2 give the order 1, 2, 0.
        std::stable_sort(indices.begin(), indices.end(), [this](int a, int b) { return fit(m_routes[a]).score > fit(m_routes[b]).score; });
        auto* title = RoutePanelKit::label(QString::fromUtf8(section.title), section.colour, 13, QFont::Bold);
        title->setObjectName(QStringLiteral("route_advisor_section_") + enumName(section.source));
        m_body->addWidget(title);
        for (int index : indices) {
            m_body->addWidget(card(index));
        }
    }
    m_body->addStretch();
}

QWidget* RouteAdvisorSheet::card(int index)
{
    const SuggestedRoute route = m_routes[index];
    // The tap closure owns a copy of the route, so what is applied does not depend on m_routes at
    // the time of the tap.
    auto* card = new TapCard([this, route] { apply(route); });
    card->setObjectName(QStringLiteral("route_card_%1").arg(index));
    card->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one card; a bare background rule would also apply to the widgets
    // inside it.
    card->setStyleSheet(QStringLiteral("#route_card_%1 { background: #1E293B; border-radius: 10px; }").arg(index));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);
    auto* top = new QWidget;
    auto* topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->setSpacing(6);
    auto* row = new QHBoxLayout;
    auto* text = RoutePanelKit::label(route.display(), 0xFFFFFFFF, 13);
    text->setFont(RoutePanelKit::mono(13, QFont::DemiBold));
    text->setWordWrap(true);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text, 1);
    const bool open = m_expandedIndex == index;
    auto* eye = new QToolButton;
    eye->setObjectName(QStringLiteral("route_preview_%1").arg(index));
    eye->setToolTip(QStringLiteral("Preview route"));
    eye->setAutoRaise(true);
    eye->setIcon(MaterialIcons::icon(open ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                     open ? QColor(0xD9, 0x46, 0xEF) : QColor(0x94, 0xA3, 0xB8)));
    eye->setEnabled(!route.route.trimmed().isEmpty());
    connect(eye, &QToolButton::clicked, this, [this, index] { togglePreview(index); });
    row->addWidget(eye);
    topColumn->addLayout(row);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(4);
    const RouteFit rating = fit(route);
    if (rating.reason) {
        auto* badge = advisorMetaChip(*rating.reason, true);
        badge->setObjectName(QStringLiteral("route_fit_badge_%1").arg(index));
        chips->addWidget(badge);
    }
    if (route.altitude && !route.altitude->isEmpty()) {
        chips->addWidget(advisorMetaChip(*route.altitude));
    }
    if (route.aircraft && !route.aircraft->isEmpty()) {
        chips->addWidget(advisorMetaChip(*route.aircraft));
    }
    if (route.hours && !route.hours->isEmpty()) {
        chips->addWidget(advisorMetaChip(*route.hours + QStringLiteral("Z")));
    }
    // The route's own pair is shown only when its origin is none of the id forms of the chosen
    // departure, which tells the pilot that the route starts elsewhere. The origin is trimmed and
    // upper-cased before the comparison.
    if (!route.origin.isEmpty() && !RouteAdvisorLocalDataSourceImpl::idForms(m_inputs.departureId).contains(route.origin.trimmed().toUpper())) {
        chips->addWidget(advisorMetaChip(route.origin + QStringLiteral(" → ") + route.destination));
    }
    if (route.rcode) {
        chips->addWidget(advisorMetaChip(*route.rcode));
    }
    if (route.coordRequired) {
        chips->addWidget(advisorMetaChip(QStringLiteral("ATC coordination required")));
    }
    chips->addStretch();
    topColumn->addLayout(chips);
    column->addWidget(top);
    card->setTapArea(top);
    if (open) {
        column->addWidget(RoutePanelKit::divider());
        if (m_previewPending || !m_preview) {
            auto* wait = RoutePanelKit::label(QStringLiteral("Resolving…"), 0xFF94A3B8, 12);
            wait->setAlignment(Qt::AlignCenter);
            wait->setMinimumHeight(120);
            column->addWidget(wait);
        } else {
            // The line runs from the departure through the resolved points to the destination,
            // while dots mark the resolved points alone: three points give a line of five and
            // three dots. If nothing was resolved, a straight line between the two ends remains.
            PreviewMapLine line;
            line.color = QColor(0xD9, 0x46, 0xEF);
            line.points.push_back(m_inputs.departureLocation);
            std::vector<LatLng> dots;
            for (const Waypoint& w : m_preview->waypoints) {
                line.points.push_back(w.location);
                dots.push_back(w.location);
            }
            line.points.push_back(m_inputs.destinationLocation);
            column->addWidget(new PreviewMap({line}, dots, 200, m_inputs.tiles));
            auto* caption = RoutePanelKit::label(previewCaption(m_preview->unresolved), 0xFF94A3B8, 11);
            caption->setObjectName(QStringLiteral("route_preview_caption"));
            caption->setWordWrap(true);
            column->addWidget(caption);
        }
    }
    return card;
}

// Opens the preview of a card, or closes it if open; at most one is open, as m_expandedIndex holds
// one position. Equal suggestions share the first position: with the same route at 2 and 5, the
// eye of either acts on card 2.
void RouteAdvisorSheet::togglePreview(int index)
{
    if (index < 0 || index >= m_routes.size()) {
        return;
    }
    // The position of the first suggestion equal to the card's.
    const int first = static_cast<int>(m_routes.indexOf(m_routes[index]));
    if (m_expandedIndex == first) {
        m_expandedIndex.reset();
        m_preview.reset();
        // Makes a running resolution outdated: started with serial 3, it finds 4 on return and is
        // dropped instead of filling a closed card.
        ++m_previewSerial;
        rebuild();
        return;
    }
    m_expandedIndex = first;
    m_preview.reset();
    // Set before rebuild(), so the card opens with the waiting text; the resolution starts after
    // that and redraws on its own.
    m_previewPending = true;
    rebuild();
    resolvePreview(first, ++m_previewSerial);
}

QCoro::Task<> RouteAdvisorSheet::resolvePreview(int index, int serial)
{
    if (!m_inputs.resolver) {
        co_return;
    }
    QPointer<RouteAdvisorSheet> self(this);
    const SuggestedRoute route = m_routes[index];
    std::shared_ptr<RouteStringResolver> resolver = m_inputs.resolver;
    ResolvedRoute resolved;
    try {
        auto resolving = resolver->resolve(route.route, m_inputs.departureId, m_inputs.destinationId, {route.origin, route.destination});
        resolved = co_await std::move(resolving);
    } catch (const std::exception& error) {
        // A failure counts each word of the route as unresolved, so "AAA BBB CCC" yields a caption
        // with three names and a map with just the direct line.
        resolved.unresolved = route.route.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        AppLogger::warning(QStringLiteral("RouteAdvisorSheet"), QStringLiteral("preview failed: %1").arg(QString::fromUtf8(error.what())));
    }
    // Only the open card's latest resolution is shown.
    if (!self || serial != m_previewSerial) {
        co_return;
    }
    m_preview = resolved;
    m_previewPending = false;
    rebuild();
}

// The route is taken by value because the card that was tapped can be rebuilt away while the
// resolver works.
QCoro::Task<> RouteAdvisorSheet::apply(SuggestedRoute route)
{
    if (m_applied) {
        co_return;
    }
    QPointer<RouteAdvisorSheet> self(this);
    ResolvedRoute resolved;
    // Without route text or a resolver the route is still applied, with an empty waypoint list.
    if (!route.route.trimmed().isEmpty() && m_inputs.resolver) {
        std::shared_ptr<RouteStringResolver> resolver = m_inputs.resolver;
        try {
            auto resolving = resolver->resolve(route.route, m_inputs.departureId, m_inputs.destinationId, {route.origin, route.destination});
            resolved = co_await std::move(resolving);
        } catch (const std::exception& error) {
            AppLogger::warning(QStringLiteral("RouteAdvisorSheet"), QStringLiteral("apply failed: %1").arg(QString::fromUtf8(error.what())));
            // m_applied is still false here, so the sheet stays open and another tap can try
            // again.
            co_return;
        }
    }
    // Tested a second time because two taps can both pass the first check while the resolver
    // works; the first to finish wins and the other stops here.
    if (!self || m_applied) {
        co_return;
    }
    m_applied = true;
    if (m_onApply) {
        m_onApply(RouteAdvisorResult{route, std::vector<Waypoint>(resolved.waypoints.begin(), resolved.waypoints.end())});
    }
}

// The sheet reports through its callback, which pops the result off the surrounding AdaptiveSheet
// and so ends the wait here.
QCoro::Task<std::optional<RouteAdvisorResult>> RouteAdvisorSheet::show(QWidget* context, RouteAdvisorInputs inputs)
{
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 520;
    options.dialogMaxHeight = 640;
    options.initialChildSize = 0.6;
    options.minChildSize = 0.25;
    options.maxChildSize = 0.9;
    AdaptiveSheet::Builder builder = [inputs](AdaptiveSheet& sheet) -> QWidget* {
        // The callback may come after a resolver wait, when the surrounding sheet could already be
        // gone, so the owner is held by QPointer.
        QPointer<AdaptiveSheet> owner(&sheet);
        return new RouteAdvisorSheet(inputs, [owner](RouteAdvisorResult result) {
            if (owner) {
                owner->pop(std::move(result));
            }
        });
    };
    auto showing = AdaptiveSheet::show<RouteAdvisorResult>(context, std::move(builder), options);
    co_return co_await std::move(showing);
}

} // namespace qm
