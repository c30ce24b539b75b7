#include "presentation/route/procedure_selection_sheet.h"

#include "presentation/common/app_theme.h"

#include "core/log/app_logger.h"
#include "data/procedures/procedure_local_data_source.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/route/preview_map.h"
#include "presentation/route/procedure_preview.h"
#include "presentation/route/procedure_questions.h"
#include "presentation/route/route_panel_kit.h"
#include "presentation/route/route_sheet_frame.h"
#include "presentation/common/tap_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

QString procedureTypeIcon(ProcedureType type)
{
    switch (type) {
    case ProcedureType::sid: return QStringLiteral("flight_takeoff");
    case ProcedureType::star: return QStringLiteral("flight_land");
    case ProcedureType::approach: return QStringLiteral("flight");
    }
    return QStringLiteral("flight");
}

QRgb procedureTypeColour(ProcedureType type)
{
    switch (type) {
    case ProcedureType::sid: return 0xFF4ADE80;
    case ProcedureType::star: return 0xFFFBBF24;
    case ProcedureType::approach: return 0xFF60A5FA;
    }
    return 0xFF60A5FA;
}

} // namespace

ProcedureSelectionSheet::ProcedureSelectionSheet(QString airportId, std::shared_ptr<ProcedureLocalDataSource> dataSource, bool isDeparture,
                                                 bool isArrival, Complete complete, Brief brief, PreviewMapTiles tiles, QWidget* parent)
    : QWidget(parent), m_airportId(std::move(airportId)), m_dataSource(std::move(dataSource)), m_isDeparture(isDeparture),
      m_isArrival(isArrival), m_complete(std::move(complete)), m_brief(std::move(brief)), m_tiles(tiles)
{
    setObjectName(QStringLiteral("procedure_selection_sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    RouteSheetFrame::addHeader(column, {QStringLiteral("route"), 0xFFE879F9, 22, this->title(), QStringLiteral("procedure_sheet_title"),
                                        m_airportId, QString(), false});
    m_content = new QWidget;
    m_body = new QVBoxLayout(m_content);
    m_body->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_content, 1);
    rebuild();
    loadProcedures();
}

QString ProcedureSelectionSheet::title() const
{
    if (m_isDeparture) {
        return QStringLiteral("Departure Procedures");
    }
    if (m_isArrival) {
        return QStringLiteral("Arrival Procedures");
    }
    return QStringLiteral("Procedures");
}

QString ProcedureSelectionSheet::formatRunwayTransition(const QString& id)
{
    const QString upper = id.toUpper();
    if (!upper.startsWith(QStringLiteral("RW"))) {
        return id;
    }
    const QString rest = upper.mid(2);
    if (rest.endsWith(QLatin1Char('B'))) {
        return QStringLiteral("Runway ") + rest.chopped(1) + QStringLiteral(" (both)");
    }
    return QStringLiteral("Runway ") + rest;
}

bool ProcedureSelectionSheet::isRunwayVariant(const Procedure& procedure)
{
    return procedure.transitionId.value_or(QString()).toUpper().startsWith(QStringLiteral("RW"));
}

bool ProcedureSelectionSheet::isCommonVariant(const Procedure& procedure)
{
    return procedure.routeType == QStringLiteral("2") || procedure.routeType == QStringLiteral("5");
}

bool ProcedureSelectionSheet::Entry::hasTransitions() const
{
    return offered.size() > 1 || (offered.size() == 1 && offered.front().transitionId && !offered.front().transitionId->isEmpty());
}

std::vector<ProcedureSelectionSheet::Entry> ProcedureSelectionSheet::buildEntries(const std::vector<Procedure>& rows, ProcedureType type)
{
    std::map<QString, std::vector<Procedure>> groups;
    for (const Procedure& row : rows) {
        groups[row.procedureId].push_back(row);
    }
    std::vector<Entry> entries;
    for (const auto& [id, group] : groups) {
        Entry entry;
        entry.procedureId = id;
        entry.displayName = group.front().displayName();
        entry.type = type;
        if (type == ProcedureType::approach) {
            entry.offered = group;
        } else {
            for (const Procedure& row : group) {
                if (isRunwayVariant(row)) {
                    entry.runwayVariants.push_back(row);
                } else if (!isCommonVariant(row)) {
                    entry.offered.push_back(row);
                }
            }
            if (entry.offered.empty()) {
                const auto common = std::find_if(group.begin(), group.end(), [](const Procedure& p) { return isCommonVariant(p); });
                entry.offered.push_back(common != group.end() ? *common : group.front());
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

QStringList ProcedureSelectionSheet::tabTitles() const
{
    QStringList titles;
    if (!m_sids.empty()) {
        titles << QStringLiteral("SIDs");
    }
    if (!m_stars.empty()) {
        titles << QStringLiteral("STARs");
    }
    if (!m_approaches.empty()) {
        titles << QStringLiteral("Approaches");
    }
    return titles.size() > 1 ? titles : QStringList();
}

QCoro::Task<> ProcedureSelectionSheet::loadProcedures()
{
    QPointer<ProcedureSelectionSheet> self(this);
    std::shared_ptr<ProcedureLocalDataSource> source = m_dataSource;
    m_loading = true;
    m_error.reset();
    try {
        auto checking = source->hasProcedureData();
        const bool has = co_await std::move(checking);
        if (!self) {
            co_return;
        }
        if (!has) {
            m_loading = false;
            m_error = QStringLiteral("Procedure data not available");
            rebuild();
            co_return;
        }
        std::vector<Procedure> sids;
        std::vector<Procedure> stars;
        std::vector<Procedure> approaches;
        if (m_isDeparture) {
            auto loading = source->getSidsForAirport(m_airportId);
            sids = co_await std::move(loading);
        }
        if (self && m_isArrival) {
            auto loadingStars = source->getStarsForAirport(m_airportId);
            stars = co_await std::move(loadingStars);
            if (self) {
                auto loadingApproaches = source->getApproachesForAirport(m_airportId);
                approaches = co_await std::move(loadingApproaches);
            }
        }
        if (!self) {
            co_return;
        }
        m_sids = std::move(sids);
        m_stars = std::move(stars);
        m_approaches = std::move(approaches);
    } catch (const std::exception& error) {
        if (!self) {
            co_return;
        }
        m_error = QStringLiteral("Failed to load procedures: ") + QString::fromUtf8(error.what());
    }
    m_loading = false;
    rebuild();
}

void ProcedureSelectionSheet::notify(const QString& text)
{
    if (MessageArea* messages = MessageArea::of(this)) {
        messages->showMessage(text, MessageArea::Kind::error);
    }
}

void ProcedureSelectionSheet::rebuild()
{
    RouteSheetFrame::clear(m_body);
    const auto centred = [this](const QString& key, const QString& icon, const QString& first, const QString& second) {
        m_body->addWidget(RouteSheetFrame::message(key, icon, 0xFFF87171, first, second, QStringLiteral("procedure_sheet_message")));
    };
    if (m_loading) {
        centred(QStringLiteral("procedure_sheet_loading"), QString(), QStringLiteral("Loading procedures…"), QString());
        return;
    }
    if (m_error) {
        centred(QStringLiteral("procedure_sheet_error"), QStringLiteral("error_outline"), *m_error, QString());
        return;
    }
    if (m_sids.empty() && m_stars.empty() && m_approaches.empty()) {
        centred(QStringLiteral("procedure_sheet_none"), QString(), QStringLiteral("No procedures available"),
                QStringLiteral("No ") + (m_isDeparture ? QStringLiteral("SIDs") : QStringLiteral("STARs or approaches")) +
                    QStringLiteral(" found for ") + m_airportId);
        return;
    }
    const QStringList tabs = tabTitles();
    if (tabs.isEmpty()) {
        if (!m_sids.empty()) {
            m_body->addWidget(buildList(m_sids, ProcedureType::sid));
        } else if (!m_stars.empty()) {
            m_body->addWidget(buildList(m_stars, ProcedureType::star));
        } else {
            m_body->addWidget(buildList(m_approaches, ProcedureType::approach));
        }
        return;
    }
    QTabBar* bar = RouteSheetFrame::tabBar(QStringLiteral("procedure_tabs"), tabs);
    m_tab = std::clamp(m_tab, 0, static_cast<int>(tabs.size()) - 1);
    bar->setCurrentIndex(m_tab);
    m_body->addWidget(bar);
    const QString shown = tabs[m_tab];
    if (shown == QStringLiteral("SIDs")) {
        m_body->addWidget(buildList(m_sids, ProcedureType::sid), 1);
    } else if (shown == QStringLiteral("STARs")) {
        m_body->addWidget(buildList(m_stars, ProcedureType::star), 1);
    } else {
        m_body->addWidget(buildList(m_approaches, ProcedureType::approach), 1);
    }
    connect(bar, &QTabBar::currentChanged, this, [this](int index) {
        m_tab = index;
        QMetaObject::invokeMethod(this, &ProcedureSelectionSheet::rebuild, Qt::QueuedConnection);
    });
}

QWidget* ProcedureSelectionSheet::buildList(const std::vector<Procedure>& rows, ProcedureType type)
{
    QVBoxLayout* list = nullptr;
    QScrollArea* scroll = RouteSheetFrame::scrollList(QStringLiteral("procedure_list"), &list, 8);
    for (const Entry& entry : buildEntries(rows, type)) {
        const bool chosen = m_chosen && m_chosen->procedureId == entry.procedureId;
        const bool expandable = entry.hasTransitions() && entry.offered.size() > 1;
        const bool expanded = expandable && m_expanded[entry.procedureId];
        auto* tile = new QFrame;
        tile->setObjectName(QStringLiteral("procedure_") + entry.procedureId);
        tile->setAttribute(Qt::WA_StyledBackground);
        tile->setStyleSheet(QStringLiteral("#procedure_%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                                .arg(entry.procedureId, chosen ? AppTheme::rgba(RoutePanelKit::accent, 0.12) : QStringLiteral("#1E293B"),
                                     chosen ? QStringLiteral("#D946EF") : QStringLiteral("#1E293B")));
        auto* column = new QVBoxLayout(tile);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        const Entry copy = entry;
        auto* header = new TapCard([this, copy, expandable] {
            if (expandable) {
                m_expanded[copy.procedureId] = !m_expanded[copy.procedureId];
                QMetaObject::invokeMethod(this, &ProcedureSelectionSheet::rebuild, Qt::QueuedConnection);
            } else {
                selectProcedure(copy.offered.front(), copy.runwayVariants);
            }
        });
        header->setObjectName(QStringLiteral("procedure_header_") + entry.procedureId);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(10, 8, 10, 8);
        auto* badge = new QLabel(MaterialIcons::glyph(procedureTypeIcon(type)));
        badge->setFont(MaterialIcons::font(18));
        badge->setFixedSize(30, 30);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px;")
                                 .arg(QColor::fromRgba(procedureTypeColour(type)).name(), AppTheme::rgba(procedureTypeColour(type), 0.18)));
        row->addWidget(badge);
        auto* names = new QVBoxLayout;
        names->setSpacing(0);
        auto* name = RoutePanelKit::label(entry.displayName, 0xFFFFFFFF, 13, QFont::Bold);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        names->addWidget(name);
        auto* id = RoutePanelKit::label(entry.procedureId, 0xFF94A3B8, 11);
        id->setFont(RoutePanelKit::mono(11, QFont::Normal));
        names->addWidget(id);
        row->addLayout(names, 1);
        const auto previewButton = [this, &entry](const Procedure& p) {
            auto* eye = new QToolButton;
            eye->setObjectName(QStringLiteral("procedure_preview_%1").arg(p.id));
            eye->setAutoRaise(true);
            eye->setToolTip(QStringLiteral("Preview procedure"));
            const bool open = m_previewRowId == p.id;
            eye->setIcon(MaterialIcons::icon(open ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                             open ? QColor(0xD9, 0x46, 0xEF) : QColor(0x94, 0xA3, 0xB8)));
            const std::vector<Procedure> variants = entry.runwayVariants;
            connect(eye, &QToolButton::clicked, this, [this, p, variants] { togglePreview(p, variants); });
            return eye;
        };
        if (chosen && m_loadingWaypoints) {
            row->addWidget(RoutePanelKit::label(QStringLiteral("Loading…"), 0xFF94A3B8, 11));
        } else if (expandable) {
            auto* count = RoutePanelKit::label(QStringLiteral("%1 transitions").arg(entry.offered.size()), 0xFFCBD5E1, 11, QFont::DemiBold);
            count->setObjectName(QStringLiteral("procedure_transitions_") + entry.procedureId);
            count->setStyleSheet(QStringLiteral("color: #CBD5E1; background: #334155; border-radius: 6px; padding: 1px 6px;"));
            row->addWidget(count);
            auto* arrow = new QLabel(MaterialIcons::glyph(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more")));
            arrow->setFont(MaterialIcons::font(18));
            arrow->setStyleSheet(QStringLiteral("color: #94A3B8;"));
            row->addWidget(arrow);
        } else {
            row->addWidget(previewButton(entry.offered.front()));
            auto* chevron = new QLabel(MaterialIcons::glyph(QStringLiteral("chevron_right")));
            chevron->setFont(MaterialIcons::font(18));
            chevron->setStyleSheet(QStringLiteral("color: #64748B;"));
            row->addWidget(chevron);
        }
        column->addWidget(header);
        if (!expandable && m_previewRowId == entry.offered.front().id) {
            column->addWidget(ProcedurePreview::panel(m_preview, m_previewFailed, m_tiles));
        }
        if (expanded) {
            for (const Procedure& p : entry.offered) {
                auto* transition = new TapCard([this, p, variants = entry.runwayVariants] { selectProcedure(p, variants); });
                transition->setObjectName(QStringLiteral("procedure_transition_%1").arg(p.id));
                auto* line = new QHBoxLayout(transition);
                line->setContentsMargins(24, 4, 10, 4);
                auto* branch = new QLabel(MaterialIcons::glyph(QStringLiteral("subdirectory_arrow_right")));
                branch->setFont(MaterialIcons::font(16));
                branch->setStyleSheet(QStringLiteral("color: #64748B;"));
                line->addWidget(branch);
                const QString label = p.transitionId && !p.transitionId->isEmpty() ? *p.transitionId : QStringLiteral("Base");
                auto* text = RoutePanelKit::label(label, 0xFFCBD5E1, 12, QFont::DemiBold);
                text->setObjectName(QStringLiteral("transition_label"));
                line->addWidget(text, 1);
                line->addWidget(previewButton(p));
                auto* chevron = new QLabel(MaterialIcons::glyph(QStringLiteral("chevron_right")));
                chevron->setFont(MaterialIcons::font(16));
                chevron->setStyleSheet(QStringLiteral("color: #64748B;"));
                line->addWidget(chevron);
                column->addWidget(transition);
                if (m_previewRowId == p.id) {
                    column->addWidget(ProcedurePreview::panel(m_preview, m_previewFailed, m_tiles));
                }
            }
        }
        list->addWidget(tile);
    }
    list->addStretch();
    return scroll;
}

void ProcedureSelectionSheet::togglePreview(const Procedure& row, const std::vector<Procedure>& runwayVariants)
{
    if (m_previewRowId == row.id) {
        m_previewRowId.reset();
        m_preview.reset();
        m_previewFailed = false;
        ++m_previewSerial;
    } else {
        m_previewRowId = row.id;
        m_preview.reset();
        m_previewFailed = false;
        loadPreview(row, runwayVariants, ++m_previewSerial);
    }
    QMetaObject::invokeMethod(this, &ProcedureSelectionSheet::rebuild, Qt::QueuedConnection);
}

QCoro::Task<> ProcedureSelectionSheet::loadPreview(Procedure row, std::vector<Procedure> runwayVariants, int serial)
{
    QPointer<ProcedureSelectionSheet> self(this);
    const std::optional<QString> enroute = isRunwayVariant(row) || isCommonVariant(row) ? std::nullopt : row.transitionId;
    std::optional<ProcedurePreview> preview;
    bool failed = false;
    try {
        auto loading = ProcedurePreview::load(m_dataSource, m_airportId, std::move(row), enroute, std::move(runwayVariants), QPointer<QObject>(this));
        preview = co_await std::move(loading);
    } catch (const std::exception& error) {
        failed = true;
        AppLogger::warning(QStringLiteral("ProcedureSelectionSheet"), QStringLiteral("preview failed: %1").arg(QString::fromUtf8(error.what())));
    }
    // A replaced or closed preview's late answer is not shown.
    if (!self || serial != m_previewSerial) {
        co_return;
    }
    m_previewFailed = failed;
    if (!failed) {
        m_preview = std::move(preview);
    }
    rebuild();
}

QCoro::Task<> ProcedureSelectionSheet::selectProcedure(Procedure row, std::vector<Procedure> runwayVariants)
{
    // One choice at a time: a second one while waypoints load is ignored.
    if (m_loadingWaypoints || m_completed) {
        co_return;
    }
    QPointer<ProcedureSelectionSheet> self(this);
    if (row.type == ProcedureType::approach) {
        auto asking = ProcedureQuestions::askApproach(this, row.displayName());
        const std::optional<ProcedureQuestions::ApproachChoice> choice = co_await std::move(asking);
        if (!self || !choice) {
            co_return;
        }
        if (choice->brief) {
            if (m_brief) {
                m_brief(this, row);
            }
            co_return;
        }
        auto loading = loadAndConfirm(row, choice->includeMissed, choice->includeProcedureTurn, std::nullopt, std::nullopt);
        co_await std::move(loading);
        co_return;
    }
    std::optional<QString> runway;
    if (!runwayVariants.empty()) {
        auto asking = ProcedureQuestions::askRunway(this, row.type == ProcedureType::sid, runwayVariants);
        const std::optional<ProcedureQuestions::RunwayPick> pick = co_await std::move(asking);
        if (!self || !pick) {
            co_return;
        }
        runway = pick->transitionId;
    }
    const std::optional<QString> enroute = isRunwayVariant(row) || isCommonVariant(row) ? std::nullopt : row.transitionId;
    auto loading = loadAndConfirm(row, false, false, enroute, runway);
    co_await std::move(loading);
}

QCoro::Task<> ProcedureSelectionSheet::loadAndConfirm(Procedure row, bool includeMissed, bool includeProcedureTurn,
                                                      std::optional<QString> enrouteTransitionId, std::optional<QString> runwayTransitionId)
{
    if (m_loadingWaypoints || m_completed) {
        co_return;
    }
    QPointer<ProcedureSelectionSheet> self(this);
    m_chosen = row;
    m_loadingWaypoints = true;
    rebuild();
    std::shared_ptr<ProcedureLocalDataSource> source = m_dataSource;
    std::vector<ProcedureWaypoint> legs;
    try {
        if (row.type == ProcedureType::approach) {
            auto loading = source->getCompleteApproachWaypoints(row.airportId, row.procedureId, row.transitionId, includeMissed, includeProcedureTurn);
            legs = co_await std::move(loading);
        } else {
            auto loading = source->getCompleteSidStarWaypoints(row.airportId, row.procedureId, row.type, enrouteTransitionId, runwayTransitionId);
            legs = co_await std::move(loading);
        }
    } catch (const std::exception& error) {
        if (self) {
            m_loadingWaypoints = false;
            rebuild();
            notify(QStringLiteral("Failed to load procedure waypoints: ") + QString::fromUtf8(error.what()));
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    m_loadingWaypoints = false;
    if (legs.empty()) {
        rebuild();
        notify(QStringLiteral("No waypoints found for ") + row.displayName());
        co_return;
    }
    m_completed = true;
    if (m_complete) {
        m_complete(ProcedureSelectionResult{row, std::move(legs)});
    }
}

QCoro::Task<std::optional<ProcedureSelectionResult>> ProcedureSelectionSheet::show(QWidget* context, QString airportId,
                                                                                    std::shared_ptr<ProcedureLocalDataSource> dataSource,
                                                                                    bool isArrival, bool isDeparture, Brief brief,
                                                                                    PreviewMapTiles tiles)
{
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 520;
    options.dialogMaxHeight = 600;
    options.initialChildSize = 0.6;
    options.minChildSize = 0.3;
    options.maxChildSize = 0.9;
    AdaptiveSheet::Builder builder = [airportId, dataSource, isArrival, isDeparture, brief, tiles](AdaptiveSheet& sheet) -> QWidget* {
        QPointer<AdaptiveSheet> owner(&sheet);
        return new ProcedureSelectionSheet(
            airportId, dataSource, isDeparture, isArrival,
            [owner](ProcedureSelectionResult result) {
                if (owner) {
                    owner->pop(std::move(result));
                }
            },
            brief, tiles);
    };
    auto showing = AdaptiveSheet::show<ProcedureSelectionResult>(context, std::move(builder), options);
    co_return co_await std::move(showing);
}

} // namespace qm
