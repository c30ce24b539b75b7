#include "presentation/approach/approach_briefing_sheet.h"

#include "core/log/app_logger.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/plates/plates_local_data_source_impl.h"
#include "data/procedures/approach_briefing_service.h"
#include "data/procedures/procedure_local_data_source_impl.h"
#include "domain/aviation/approach_type_decoder.h"
#include "presentation/approach/approach_colors.h"
#include "presentation/approach/approach_profile_chart.h"
#include "presentation/approach/approach_vector_plate.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/flow_layout.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/plates/plate_viewer_route.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qm {
namespace {

const QString kBriefingSheetLog = QStringLiteral("ApproachBriefingSheet");

QLabel* briefingLabel(const QString& text, const QString& style)
{
    auto* label = new QLabel(text);
    label->setStyleSheet(style);
    return label;
}

const QString kBriefingMonoBold = QStringLiteral("font-family: monospace; font-weight: bold;");

} // namespace

ApproachBriefingSheet::ApproachBriefingSheet(Procedure procedure, std::shared_ptr<ApproachBriefingService> service,
                                             std::shared_ptr<PlatesLocalDataSource> plates, QWidget* parent)
    : QWidget(parent), m_procedure(std::move(procedure)), m_service(std::move(service)), m_plates(std::move(plates))
{
    setObjectName(QStringLiteral("approach_briefing_sheet"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#approach_briefing_sheet { background: #0F172A; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(column);
    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #1E293B;"));
    column->addWidget(divider);

    m_spinner = new CircularProgressIndicator(QColor::fromRgba(AppTheme::accent));
    m_spinner->setObjectName(QStringLiteral("approach_briefing_loading"));
    m_spinner->setFixedSize(36, 36);
    column->addWidget(m_spinner, 1, Qt::AlignCenter);

    m_errorView = new QWidget;
    m_errorView->setObjectName(QStringLiteral("approach_briefing_error"));
    auto* errorColumn = new QVBoxLayout(m_errorView);
    errorColumn->setAlignment(Qt::AlignCenter);
    auto* icon = new QLabel;
    icon->setPixmap(MaterialIcons::icon(QStringLiteral("error_outline"), QColor::fromRgba(AppTheme::error)).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    // A plain headline and a way forward above the failure's own text, which names the
    // procedure and airport that could not be briefed.
    auto* errorTitle = AppTheme::label(QStringLiteral("This approach can't be briefed"), 16, AppTheme::title, true);
    errorTitle->setObjectName(QStringLiteral("approach_briefing_error_title"));
    errorTitle->setAlignment(Qt::AlignCenter);
    m_errorText = AppTheme::label(QString(), 14, AppTheme::bodyStrong);
    m_errorText->setObjectName(QStringLiteral("approach_briefing_error_text"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorHint = AppTheme::label(QStringLiteral("The installed aviation data has no path for this procedure. Open its plate from the "
                                                     "airport's Plates tab, or update the aviation data in Data Management."),
                                      13, AppTheme::bodyWeak);
    m_errorHint->setObjectName(QStringLiteral("approach_briefing_error_hint"));
    m_errorHint->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(icon);
    errorColumn->addWidget(errorTitle);
    errorColumn->addWidget(m_errorText);
    errorColumn->addWidget(m_errorHint);
    column->addWidget(m_errorView, 1);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("approach_briefing_content"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    column->addWidget(m_scroll, 1);

    refreshBody();
    loadBriefing();
}

ApproachBriefingSheet::~ApproachBriefingSheet()
{
    *m_alive = false;
}

QCoro::Task<void> ApproachBriefingSheet::show(QWidget* context, Procedure procedure, ApproachBriefingSheetServices services)
{
    auto procedures = std::make_shared<ProcedureLocalDataSourceImpl>(services.database);
    auto airports = std::make_shared<AirportLocalDataSourceImpl>(services.database);
    // The service holds references: its data sources live as long as it does.
    auto service = std::shared_ptr<ApproachBriefingService>(new ApproachBriefingService(*procedures, *airports),
                                                            [procedures, airports](ApproachBriefingService* s) { delete s; });
    auto plates = std::make_shared<PlatesLocalDataSourceImpl>(services.dataDirectory);
    AdaptiveSheetOptions options;
    options.initialChildSize = 0.75;
    options.minChildSize = 0.4;
    options.maxChildSize = 0.95;
    options.dialogMaxWidth = 520;
    options.dialogMaxHeight = 700;
    const AdaptiveSheet::Builder builder = [procedure, service, plates](AdaptiveSheet& sheet) -> QWidget* {
        auto* content = new ApproachBriefingSheet(procedure, service, plates);
        content->setCloseButtonVisible(sheet.form() != AdaptiveSheet::Form::dialog);
        QObject::connect(content, &ApproachBriefingSheet::closeRequested, &sheet, [&sheet] { sheet.pop(true); });
        return content;
    };
    auto shown = AdaptiveSheet::show<bool>(context, builder, options);
    co_await std::move(shown);
}

QCoro::Task<void> ApproachBriefingSheet::loadBriefing()
{
    std::weak_ptr<bool> alive = m_alive;
    QPointer<ApproachBriefingSheet> self(this);
    std::shared_ptr<ApproachBriefingService> service = m_service;
    try {
        auto build = service->buildBriefing(m_procedure);
        ApproachBriefing briefing = co_await std::move(build);
        if (!self) {
            co_return;
        }
        m_briefing = std::move(briefing);
        m_loading = false;
    } catch (const ApproachBriefingException& error) {
        if (!self) {
            co_return;
        }
        m_error = error.displayText();
        m_errorHasNoPath = true;
        m_loading = false;
    } catch (const std::exception& error) {
        if (!self) {
            co_return;
        }
        m_error = QString::fromUtf8(error.what());
        m_loading = false;
    }
    refreshBody();
}

void ApproachBriefingSheet::buildHeader(QVBoxLayout* column)
{
    auto* header = new QWidget;
    auto* outer = new QVBoxLayout(header);
    outer->setContentsMargins(16, 8, 8, 10);
    outer->setSpacing(6);
    auto* handle = new QFrame;
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background: #475569; border-radius: 2px;"));
    outer->addWidget(handle, 0, Qt::AlignHCenter);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* badge = new QLabel;
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: rgba(96, 165, 250, 38); border-radius: 8px;"));
    badge->setPixmap(MaterialIcons::icon(QStringLiteral("flight_land"), QColor::fromRgba(0xFF60A5FA)).pixmap(22, 22));
    row->addWidget(badge);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    m_title = briefingLabel(ApproachTypeDecoder::decode(m_procedure.procedureId),
                            QStringLiteral("color: #F1F5F9; font-size: 17px; font-weight: bold;"));
    m_title->setObjectName(QStringLiteral("approach_briefing_title"));
    auto* airport = briefingLabel(m_procedure.airportId, QStringLiteral("color: #94A3B8; font-size: 12px; ") + kBriefingMonoBold);
    airport->setObjectName(QStringLiteral("approach_briefing_airport"));
    titles->addWidget(m_title);
    titles->addWidget(airport);
    row->addLayout(titles, 1);
    auto* plate = new QToolButton;
    plate->setObjectName(QStringLiteral("approach_briefing_view_plate"));
    plate->setIcon(MaterialIcons::icon(QStringLiteral("description"), QColor::fromRgba(AppTheme::title)));
    plate->setIconSize(QSize(22, 22));
    plate->setToolTip(QStringLiteral("View Plate"));
    plate->setAutoRaise(true);
    connect(plate, &QToolButton::clicked, this, [this] { openMatchingPlate(); });
    row->addWidget(plate);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("approach_briefing_close"));
    close->setIcon(MaterialIcons::icon(QStringLiteral("close"), QColor::fromRgba(AppTheme::icon)));
    close->setIconSize(QSize(22, 22));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &ApproachBriefingSheet::closeRequested);
    row->addWidget(close);
    m_close = close;
    outer->addLayout(row);
    column->addWidget(header);
}

void ApproachBriefingSheet::setCloseButtonVisible(bool visible)
{
    m_close->setVisible(visible);
}

void ApproachBriefingSheet::refreshBody()
{
    m_spinner->setVisible(m_loading);
    m_errorView->setVisible(!m_loading && m_error.has_value());
    m_scroll->setVisible(!m_loading && !m_error);
    if (m_error) {
        m_errorText->setText(*m_error);
        m_errorHint->setVisible(m_errorHasNoPath);
    }
    if (!m_loading && !m_error && m_briefing) {
        m_title->setText(m_briefing->displayName);
        m_scroll->setWidget(buildContent(*m_briefing));
    }
}

QWidget* ApproachBriefingSheet::buildContent(const ApproachBriefing& briefing)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("approach_briefing_body"));
    content->setStyleSheet(QStringLiteral("#approach_briefing_body { background: #0F172A; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(10);
    if (!briefing.frequencies.empty()) {
        column->addWidget(buildFrequencyStrip(briefing));
    }
    if (briefing.runway) {
        column->addWidget(buildRunwayCard(*briefing.runway));
    }
    if (!briefing.approachLegs.empty()) {
        column->addWidget(new ApproachProfileChart(briefing));
        column->addWidget(buildLegend());
        column->addWidget(new ApproachVectorPlate(briefing.approachLegs, briefing.missedLegs, briefing.runway));
        column->addWidget(buildSectionHeader(QStringLiteral("flight_land"), QStringLiteral("Approach"), 0xFF60A5FA));
        for (const BriefingLeg& leg : briefing.approachLegs) {
            column->addWidget(buildLegTile(leg));
        }
    }
    if (!briefing.missedLegs.empty()) {
        column->addWidget(buildSectionHeader(QStringLiteral("flight_takeoff"), QStringLiteral("Missed Approach"), 0xFFF87171));
        for (const BriefingLeg& leg : briefing.missedLegs) {
            column->addWidget(buildLegTile(leg));
        }
    }
    column->addStretch(1);
    return content;
}

QWidget* ApproachBriefingSheet::buildFrequencyStrip(const ApproachBriefing& briefing)
{
    auto* scroller = new QScrollArea;
    scroller->setObjectName(QStringLiteral("approach_briefing_frequencies"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->setFixedHeight(62);
    scroller->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* strip = new QWidget;
    strip->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const Frequency& frequency : briefing.frequencies) {
        const bool amber = frequency.type == FrequencyType::ctaf && !briefing.hasControlTower;
        auto* tile = new QWidget;
        tile->setObjectName(QStringLiteral("approach_frequency_") + frequency.typeAbbreviation().toLower());
        tile->setProperty("highlighted", amber);
        tile->setAttribute(Qt::WA_StyledBackground);
        tile->setStyleSheet(amber ? QStringLiteral("QWidget#%1 { background: rgba(251, 191, 36, 30); border: 1px solid rgba(251, 191, 36, 140);"
                                                   " border-radius: 8px; }")
                                        .arg(tile->objectName())
                                  : QStringLiteral("QWidget#%1 { background: #1E293B; border: 1px solid #334155; border-radius: 8px; }")
                                        .arg(tile->objectName()));
        auto* tileColumn = new QVBoxLayout(tile);
        tileColumn->setContentsMargins(10, 5, 10, 5);
        tileColumn->setSpacing(1);
        const QString colour = amber ? QStringLiteral("#FBBF24") : QStringLiteral("#94A3B8");
        tileColumn->addWidget(briefingLabel(frequency.typeAbbreviation(),
                                            QStringLiteral("color: %1; font-size: 10px; font-weight: 600; background: transparent; border: none;").arg(colour)));
        tileColumn->addWidget(briefingLabel(frequency.formattedFrequency(),
                                            QStringLiteral("color: %1; font-size: 14px; background: transparent; border: none; ")
                                                    .arg(amber ? colour : QStringLiteral("#F1F5F9")) +
                                                kBriefingMonoBold));
        row->addWidget(tile);
    }
    row->addStretch(1);
    scroller->setWidget(strip);
    return scroller;
}

QWidget* ApproachBriefingSheet::buildRunwayCard(const RunwayBriefingInfo& runway)
{
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("approach_briefing_runway"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#approach_briefing_runway { background: #1E293B; border: 1px solid #334155; border-radius: 10px; }"
                                       " QLabel { background: transparent; border: none; }"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    auto* ruler = new QLabel;
    ruler->setPixmap(MaterialIcons::icon(QStringLiteral("straighten"), QColor::fromRgba(AppTheme::icon)).pixmap(18, 18));
    top->addWidget(ruler);
    auto* title = briefingLabel(QStringLiteral("RWY ") + runway.endId, QStringLiteral("color: #F1F5F9; font-size: 15px; ") + kBriefingMonoBold);
    title->setObjectName(QStringLiteral("approach_briefing_runway_title"));
    top->addWidget(title);
    top->addStretch(1);
    if (runway.ilsType) {
        auto* ils = briefingLabel(*runway.ilsType, QStringLiteral("color: #60A5FA; font-size: 11px; font-weight: bold; padding: 2px 6px;"
                                                                  " background: rgba(96, 165, 250, 40); border-radius: 4px;"));
        ils->setObjectName(QStringLiteral("approach_briefing_runway_ils"));
        top->addWidget(ils);
    }
    column->addLayout(top);
    QStringList details;
    if (runway.lengthFt) {
        details << QStringLiteral("Length: %1 ft").arg(*runway.lengthFt);
    }
    if (runway.widthFt) {
        details << QStringLiteral("Width: %1 ft").arg(*runway.widthFt);
    }
    details << QStringLiteral("Surface: ") + runway.surfaceDescription;
    if (runway.elevationFt) {
        details << QStringLiteral("TDZE: %1 ft").arg(qint64(std::llround(*runway.elevationFt)));
    }
    if (runway.trueHeading) {
        details << QStringLiteral("Heading: %1°").arg(*runway.trueHeading);
    }
    if (runway.rightTraffic) {
        details << QStringLiteral("Traffic: Right");
    }
    // One label per figure in a flow, so a narrow sheet wraps between figures, never inside one.
    auto* text = new QWidget;
    text->setObjectName(QStringLiteral("approach_briefing_runway_details"));
    auto* flow = new FlowLayout(16, 4, text);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& detail : details) {
        auto* item = briefingLabel(detail, QStringLiteral("color: #CBD5E1; font-size: 12px;"));
        item->setObjectName(QStringLiteral("approach_briefing_runway_detail"));
        flow->addWidget(item);
    }
    column->addWidget(text);
    return card;
}

QWidget* ApproachBriefingSheet::buildLegend()
{
    auto* legend = new QWidget;
    legend->setObjectName(QStringLiteral("approach_briefing_legend"));
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addStretch(1);
    for (WaypointRole role : {WaypointRole::iaf, WaypointRole::ifFix, WaypointRole::faf, WaypointRole::map, WaypointRole::stepDown}) {
        auto* dot = new QLabel;
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(ApproachColors::roleColor(role).name()));
        row->addWidget(dot);
        row->addWidget(briefingLabel(ApproachColors::shortLabel(role), QStringLiteral("color: #94A3B8; font-size: 10px;")));
    }
    auto* dash = new QLabel;
    dash->setFixedSize(16, 2);
    dash->setStyleSheet(QStringLiteral("background: #F87171;"));
    row->addWidget(dash);
    row->addWidget(briefingLabel(QStringLiteral("Missed"), QStringLiteral("color: #94A3B8; font-size: 10px;")));
    row->addStretch(1);
    return legend;
}

QWidget* ApproachBriefingSheet::buildSectionHeader(const QString& icon, const QString& title, QRgb colour)
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 8, 0, 2);
    row->setSpacing(6);
    auto* glyph = new QLabel;
    glyph->setPixmap(MaterialIcons::icon(icon, QColor::fromRgba(colour)).pixmap(18, 18));
    row->addWidget(glyph);
    auto* label = briefingLabel(title, QStringLiteral("color: %1; font-size: 13px; font-weight: bold;").arg(QColor::fromRgba(colour).name()));
    label->setObjectName(QStringLiteral("approach_briefing_section_") + title.toLower().replace(QLatin1Char(' '), QLatin1Char('_')));
    row->addWidget(label);
    row->addStretch(1);
    return header;
}

QWidget* ApproachBriefingSheet::buildLegTile(const BriefingLeg& leg)
{
    auto* tile = new QWidget;
    tile->setObjectName(QStringLiteral("approach_leg_") + leg.fixId.value_or(QStringLiteral("none")));
    tile->setAttribute(Qt::WA_StyledBackground);
    tile->setStyleSheet(leg.isMissed ? QStringLiteral("QWidget#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                                           .arg(tile->objectName(), AppTheme::rgba(QColor(0xFF7F1D1D), 0.2), AppTheme::rgba(QColor(0xFF7F1D1D), 0.4))
                                     : QStringLiteral("QWidget#%1 { background: rgba(30, 41, 59, 150); border: 1px solid #1E293B;"
                                                      " border-radius: 8px; }")
                                           .arg(tile->objectName()));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(10);
    const QColor roleColour = ApproachColors::roleColor(leg.role);
    auto* badge = new QLabel(ApproachColors::shortLabel(leg.role));
    badge->setFixedSize(38, 20);
    badge->setAlignment(Qt::AlignCenter);
    if (leg.role != WaypointRole::normal) {
        badge->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2, %3, %4, 51); border-radius: 4px; font-size: 10px; font-weight: bold;"
                                            " border: none;")
                                 .arg(roleColour.name())
                                 .arg(roleColour.red())
                                 .arg(roleColour.green())
                                 .arg(roleColour.blue()));
    } else {
        badge->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    }
    row->addWidget(badge);
    auto* fix = briefingLabel(leg.fixId.value_or(QStringLiteral("---")),
                              QStringLiteral("color: #F1F5F9; font-size: 14px; background: transparent; border: none; ") + kBriefingMonoBold);
    fix->setFixedWidth(70);
    row->addWidget(fix);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    const QString plain = QStringLiteral("color: #CBD5E1; font-size: 12px; background: transparent; border: none;");
    int count = 0;
    if (const auto name = leg.pathTermDisplayName()) {
        lines->addWidget(briefingLabel(*name, plain));
        ++count;
    }
    if (const auto altitude = leg.verboseAltitudeRestriction()) {
        auto* label = briefingLabel(*altitude, QStringLiteral("color: #F1F5F9; font-size: 12px; background: transparent; border: none;"));
        label->setObjectName(QStringLiteral("approach_leg_altitude"));
        lines->addWidget(label);
        ++count;
    }
    if (const auto speed = leg.speedDisplay()) {
        lines->addWidget(briefingLabel(*speed, QStringLiteral("color: #FBBF24; font-size: 12px; background: transparent; border: none;")));
        ++count;
    }
    if (count == 0) {
        // One empty line keeps the tile as tall as its neighbours.
        lines->addWidget(briefingLabel(QStringLiteral(" "), plain));
    }
    row->addLayout(lines, 1);
    if (leg.outboundCourse) {
        row->addWidget(briefingLabel(QString::number(qint64(std::llround(*leg.outboundCourse))) + QStringLiteral("°"),
                                     QStringLiteral("color: #94A3B8; font-size: 13px; background: transparent; border: none; ") + kBriefingMonoBold));
    }
    return tile;
}

QString ApproachBriefingSheet::georefKeyFor(const Plate& plate)
{
    const QString fileName = QFileInfo(plate.pdfPath.value_or(plate.pdfName)).fileName();
    static const QRegularExpression extension(QStringLiteral("\\.[^.]*$"));
    QString key = fileName;
    key.remove(extension);
    return key;
}

std::optional<Plate> ApproachBriefingSheet::choosePlate(const std::vector<Plate>& plates, const QString& procedureId)
{
    const std::optional<QString> runway = ApproachTypeDecoder::runwayFromProcedureId(procedureId);
    if (!runway) {
        return std::nullopt;
    }
    const QString wantedRunway = runway->toUpper();
    const QString typeName = ApproachTypeDecoder::typeOnly(procedureId).toUpper();
    const auto sameRunway = [&wantedRunway](const Plate& plate) { return plate.runway && plate.runway->toUpper() == wantedRunway; };
    for (const Plate& plate : plates) {
        if (sameRunway(plate) && plate.name.toUpper().contains(typeName)) {
            return plate;
        }
    }
    for (const Plate& plate : plates) {
        if (sameRunway(plate)) {
            return plate;
        }
    }
    return std::nullopt;
}

void ApproachBriefingSheet::showMessage(const QString& text)
{
    AppLogger::debug(kBriefingSheetLog, text);
    if (MessageArea* area = MessageArea::of(this)) {
        area->showMessage(text, MessageArea::Kind::info, 4000);
    }
}

QCoro::Task<void> ApproachBriefingSheet::openMatchingPlate()
{
    QPointer<ApproachBriefingSheet> self(this);
    std::shared_ptr<PlatesLocalDataSource> plates = m_plates;
    if (!plates) {
        showMessage(QStringLiteral("No approach plates available"));
        co_return;
    }
    const QString airportKey = ApproachBriefingService::localAirportId(m_procedure.airportId);
    const QString procedureId = m_procedure.procedureId;
    try {
        auto listing = plates->getPlatesForAirportByType(airportKey);
        std::vector<Plate> found = co_await std::move(listing);
        if (!self) {
            co_return;
        }
        if (found.empty()) {
            showMessage(QStringLiteral("No approach plates available"));
            co_return;
        }
        const std::optional<Plate> plate = choosePlate(found, procedureId);
        if (!plate || !plate->pdfPath) {
            showMessage(QStringLiteral("No plate found for ") + ApproachTypeDecoder::decode(procedureId));
            co_return;
        }
        auto lookup = plates->getGeorefForPlate(georefKeyFor(*plate));
        std::optional<PlateGeoref> georef = co_await std::move(lookup);
        if (!self) {
            co_return;
        }
        Q_EMIT plateOpened(*plate, georef);
        openPlateViewer(this, *plate, georef);
    } catch (const std::exception& error) {
        if (self) {
            showMessage(QStringLiteral("Error loading plate: ") + QString::fromUtf8(error.what()));
        }
    }
}

} // namespace qm
