/*
 * Builds the row of route buttons and decides from the current waypoints which of them can be
 * pressed. setWaypoints() replaces the stored list, and refresh() derives enabled state and
 * colours from it and from the callbacks. Clicks go straight to the callbacks, except that Clear
 * passes through a confirmation coroutine and Proc through a sheet of options built from a copy of
 * the waypoints. Both can outlast the row, so they hold it by QPointer and test it before calling
 * back.
 */
#include "presentation/route/route_action_row.h"

#include "presentation/common/app_theme.h"

#include "domain/aviation/approach_type_decoder.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/confirm_dialog.h"
#include "presentation/common/material_icons.h"
#include "presentation/route/route_panel_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {
namespace {

enum class ActionLook { plain, accent, destructive };

void styleRouteAction(QPushButton* button, bool enabled, ActionLook look)
{
    button->setEnabled(enabled);
    QString colour = QStringLiteral("#CBD5E1");
    QString border = QStringLiteral("#334155");
    // Disabled is tested first and therefore wins over the look: Clear on an empty route is passed
    // as destructive but drawn grey, not red.
    if (!enabled) {
        colour = QStringLiteral("#475569");
        border = QStringLiteral("#1E293B");
    } else if (look == ActionLook::destructive) {
        colour = QStringLiteral("#F87171");
        border = AppTheme::rgba(RoutePanelKit::red, 0.45);
    } else if (look == ActionLook::accent) {
        colour = QStringLiteral("#E879F9");
        border = AppTheme::rgba(RoutePanelKit::magenta, 0.45);
    }
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                         " border-radius: 6px; padding: 0 2px; font-size: 12px; font-weight: 600; }"
                                         "QPushButton:hover { background: rgba(51,65,85,140); }")
                              .arg(colour, border));
}

// A free coroutine that takes copies, because it is suspended while the dialog is open and the row
// may be destroyed or given other waypoints in that time. The count in the question is that of the
// moment of asking.
QCoro::Task<> routeActionConfirmClear(QPointer<QWidget> context, int count, std::function<void()> clear)
{
    auto asking = ConfirmDialog::show(context, QStringLiteral("Clear Route?"),
                                      QStringLiteral("This will remove all %1 waypoints from your route.").arg(count),
                                      QStringLiteral("Clear"), true);
    const bool confirmed = co_await std::move(asking);
    // After the wait, a destroyed row leaves context null and the route is left alone. An empty
    // clear is tested because calling an empty std::function throws.
    if (confirmed && context && clear) {
        clear();
    }
}

} // namespace

RouteActionRow::RouteActionRow(RouteActionCallbacks callbacks, QWidget* parent) : QWidget(parent), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("route_action_row"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 8);
    row->setSpacing(6);
    // The object name is the lowercased label behind a fixed prefix, so Load becomes
    // route_action_load; button() rebuilds the same name to find it.
    const auto make = [&](const QString& label) {
        auto* button = new QPushButton(label, this);
        button->setObjectName(QStringLiteral("route_action_") + label.toLower());
        button->setFixedHeight(30);
        button->setMinimumWidth(30);
        // Ignored takes the width of the label out of the layout, so the equal stretch of 1 gives
        // Brief and File the same width.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button, 1);
        return button;
    };
    m_load = make(QStringLiteral("Load"));
    m_save = make(QStringLiteral("Save"));
    m_proc = make(QStringLiteral("Proc"));
    m_file = make(QStringLiteral("File"));
    m_brief = make(QStringLiteral("Brief"));
    m_clear = make(QStringLiteral("Clear"));
    m_proc->setToolTip(QStringLiteral("Departure, arrival and approach procedures"));
    connect(m_load, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onLoad) {
            m_callbacks.onLoad();
        }
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onSave) {
            m_callbacks.onSave();
        }
    });
    connect(m_file, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onFile) {
            m_callbacks.onFile();
        }
    });
    connect(m_brief, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onBrief) {
            m_callbacks.onBrief();
        }
    });
    connect(m_proc, &QPushButton::clicked, this, &RouteActionRow::showProcedureOptions);
    connect(m_clear, &QPushButton::clicked, this, &RouteActionRow::showClearConfirmation);
    // Comes last because it styles all six buttons, which must exist by then. With no waypoints
    // yet, only Load can start enabled.
    refresh();
}

void RouteActionRow::setWaypoints(std::vector<Waypoint> waypoints)
{
    m_waypoints = std::move(waypoints);
    refresh();
}

// Points without a procedure are skipped, and ids are compared as exact text. refresh() uses the
// result to accent Proc, showProcedureOptions() to offer the brief and clear entries.
QStringList RouteActionRow::procedureIds(const std::vector<Waypoint>& waypoints)
{
    QStringList ids;
    for (const Waypoint& waypoint : waypoints) {
        if (waypoint.procedureId && !ids.contains(*waypoint.procedureId)) {
            ids << *waypoint.procedureId;
        }
    }
    return ids;
}

// Builds the procedure from the route alone, without a database lookup: id is set to 0, and only
// airport, procedure id and type are filled in.
Procedure RouteActionRow::approachFor(const std::vector<Waypoint>& waypoints, const QString& procedureId)
{
    Procedure procedure;
    procedure.id = 0;
    // Searched from the end, so that the destination is found before the departure. For airport
    // KAAA, a fix, airport KBBB and another fix the result is KBBB, even though a fix comes after
    // it.
    for (auto it = waypoints.rbegin(); it != waypoints.rend(); ++it) {
        if (it->type == WaypointType::airport) {
            procedure.airportId = it->identifier;
            break;
        }
    }
    // An empty list is tested before back() is read; airportId then stays empty.
    if (procedure.airportId.isEmpty() && !waypoints.empty()) {
        procedure.airportId = waypoints.back().identifier;
    }
    procedure.procedureId = procedureId;
    procedure.type = ProcedureType::approach;
    return procedure;
}

// The case of the label does not matter, and an unknown label gives null.
QPushButton* RouteActionRow::button(const QString& label) const
{
    return findChild<QPushButton*>(QStringLiteral("route_action_") + label.toLower());
}

void RouteActionRow::refresh()
{
    const int n = static_cast<int>(m_waypoints.size());
    // n is tested first because front() and back() of an empty vector are undefined.
    const bool firstAirport = n >= 1 && m_waypoints.front().type == WaypointType::airport;
    const bool lastAirport = n >= 1 && m_waypoints.back().type == WaypointType::airport;
    const bool hasProcedures = !procedureIds(m_waypoints).isEmpty();
    styleRouteAction(m_load, static_cast<bool>(m_callbacks.onLoad), ActionLook::plain);
    styleRouteAction(m_save, n >= 2 && m_callbacks.onSave, ActionLook::plain);
    // One airport at either end is enough here, while File needs an airport at both: a route from
    // an airport to a fix enables Proc but not File. A single point enables neither.
    styleRouteAction(m_proc, n >= 2 && (firstAirport || lastAirport), hasProcedures ? ActionLook::accent : ActionLook::plain);
    styleRouteAction(m_file, n >= 2 && firstAirport && lastAirport && m_callbacks.onFile, ActionLook::plain);
    styleRouteAction(m_brief, n >= 2 && m_callbacks.onBrief, ActionLook::plain);
    styleRouteAction(m_clear, n >= 1, ActionLook::destructive);
    m_load->setToolTip(m_callbacks.onLoad ? QStringLiteral("Load a saved route") : QStringLiteral("Saved routes come with the planning screens"));
    m_save->setToolTip(m_callbacks.onSave ? QStringLiteral("Save this route") : QStringLiteral("Saving comes with the planning screens"));
}

void RouteActionRow::showClearConfirmation()
{
    // The method is public, so it can be called without the button, whose disabled state otherwise
    // covers the empty route.
    if (m_waypoints.empty()) {
        return;
    }
    routeActionConfirmClear(this, static_cast<int>(m_waypoints.size()), m_callbacks.onClear);
}

void RouteActionRow::showProcedureOptions()
{
    const int n = static_cast<int>(m_waypoints.size());
    if (n == 0) {
        return;
    }
    // The sheet works on these copies; a later setWaypoints() does not change its entries or the
    // indices they pass on.
    const std::vector<Waypoint> waypoints = m_waypoints;
    const QStringList procedures = procedureIds(waypoints);
    QPointer<RouteActionRow> self(this);
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 400;
    options.dialogMaxHeight = 400;
    options.maxChildSize = 0.5;
    AdaptiveSheet::open(this, [self, waypoints, procedures, n](AdaptiveSheet& sheet) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("route_procedures_sheet"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 4, 0, 8);
        column->setSpacing(0);
        auto* heading = new QHBoxLayout;
        heading->setContentsMargins(16, 4, 16, 8);
        auto* mark = new QLabel(MaterialIcons::glyph(QStringLiteral("route")));
        mark->setFont(MaterialIcons::font(20));
        mark->setStyleSheet(QStringLiteral("color: #E879F9;"));
        heading->addWidget(mark);
        heading->addWidget(RoutePanelKit::label(QStringLiteral("Procedures"), 0xFFFFFFFF, 17, QFont::Bold), 1);
        column->addLayout(heading);
        column->addWidget(RoutePanelKit::divider());
        const auto addOption = [&](const QString& key, const QString& icon, const QString& title, const QString& subtitle, QRgb colour,
                                   std::function<void()> action) {
            auto* tile = new RouteOptionTile(icon, title, subtitle, QColor::fromRgba(colour));
            tile->setObjectName(key);
            // The action is captured by value, since the parameter is gone by the time of the
            // click. The sheet is dismissed before the action runs, as the action may open a
            // picker or a briefing of its own.
            QObject::connect(tile, &QAbstractButton::clicked, &sheet, [&sheet, action] {
                sheet.dismiss();
                action();
            });
            column->addWidget(tile);
        };
        if (waypoints.front().type == WaypointType::airport) {
            addOption(QStringLiteral("procedures_option_departure"), QStringLiteral("flight_takeoff"), QStringLiteral("Departure (SID)"),
                      QStringLiteral("Select SID from ") + waypoints.front().identifier, RoutePanelKit::green, [self, w = waypoints.front()] {
                          if (self && self->m_callbacks.onShowProcedures) {
                              self->m_callbacks.onShowProcedures(0, w);
                          }
                      });
        }
        if (waypoints.back().type == WaypointType::airport) {
            addOption(QStringLiteral("procedures_option_arrival"), QStringLiteral("flight_land"), QStringLiteral("Arrival (STAR/Approach)"),
                      QStringLiteral("Select STAR or approach into ") + waypoints.back().identifier, RoutePanelKit::amber,
                      [self, w = waypoints.back(), n] {
                          if (self && self->m_callbacks.onShowProcedures) {
                              // The arrival index is that of the last point: 4 in a route of five
                              // points.
                              self->m_callbacks.onShowProcedures(n - 1, w);
                          }
                      });
        }
        if (!procedures.isEmpty()) {
            column->addWidget(RoutePanelKit::divider());
            for (const QString& id : procedures) {
                // Only ids that look like an approach get a briefing entry; any other id gets just
                // the clear entry below.
                if (ApproachTypeDecoder::looksLikeApproachId(id)) {
                    addOption(QStringLiteral("procedures_option_brief_") + id, QStringLiteral("description"), QStringLiteral("Brief ") + id,
                              QStringLiteral("View approach briefing details"), RoutePanelKit::blue, [self, waypoints, id] {
                                  if (self && self->m_callbacks.onBriefApproach) {
                                      self->m_callbacks.onBriefApproach(approachFor(waypoints, id));
                                  }
                              });
                }
                addOption(QStringLiteral("procedures_option_clear_") + id, QStringLiteral("layers_clear"), QStringLiteral("Clear ") + id,
                          QStringLiteral("Remove all waypoints from this procedure"), RoutePanelKit::red, [self, id] {
                              if (self && self->m_callbacks.onClearProcedure) {
                                  self->m_callbacks.onClearProcedure(id);
                              }
                          });
            }
        }
        column->addSpacing(8);
        return content;
    }, options);
}

} // namespace qm
