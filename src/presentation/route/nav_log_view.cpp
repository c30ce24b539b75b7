#include "presentation/route/nav_log_view.h"

#include "presentation/common/app_theme.h"

#include "core/log/app_logger.h"
#include "data/flight_plan/navlog_pdf_exporter.h"
#include "data/share/share_service.h"
#include "domain/flight_plan/nav_log_calculator.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/route/nav_log_cell_delegate.h"
#include "presentation/route/nav_log_fuel_summary.h"
#include "presentation/route/nav_log_parts.h"
#include "presentation/route/nav_log_table_model.h"
#include "presentation/route/nav_log_texts.h"
#include "presentation/route/nav_log_winds_chip.h"
#include "presentation/route/route_panel_kit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qm {
namespace {

constexpr int kNavLogRowHeight = 34;

// A one-line label that cuts its text with an ellipsis to the width it is given.
class NavLogElidedLabel : public QLabel {
public:
    explicit NavLogElidedLabel(QWidget* parent) : QLabel(parent)
    {
        setMinimumWidth(0);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setFullText(const QString& text)
    {
        m_full = text;
        setToolTip(text);
        elide();
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, width() - 2))); }
    QString m_full;
};

} // namespace

NavLogView::NavLogView(Clock& clock, ShareService* share, NavLogViewCallbacks callbacks, QWidget* parent)
    : QWidget(parent), m_clock(clock), m_share(share), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("nav_log_view"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildMessagePage());
    m_pages->addWidget(buildLogPage());
    column->addWidget(m_pages);
}

NavLogView::~NavLogView() = default;

QWidget* NavLogView::buildMessagePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("navlog_message"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addStretch();
    m_messageIcon = new QLabel(page);
    m_messageIcon->setFont(MaterialIcons::font(40));
    m_messageIcon->setAlignment(Qt::AlignCenter);
    m_messageIcon->setStyleSheet(QStringLiteral("color: #64748B; background: transparent;"));
    column->addWidget(m_messageIcon);
    m_messageTitle = RoutePanelKit::label(QString(), 0xFFE2E8F0, 15, QFont::Bold, page);
    m_messageTitle->setObjectName(QStringLiteral("navlog_message_title"));
    m_messageTitle->setAlignment(Qt::AlignCenter);
    column->addWidget(m_messageTitle);
    m_messageText = RoutePanelKit::label(QString(), NavLogParts::grey, 12, QFont::Normal, page);
    m_messageText->setObjectName(QStringLiteral("navlog_message_text"));
    m_messageText->setAlignment(Qt::AlignCenter);
    m_messageText->setWordWrap(true);
    column->addWidget(m_messageText);
    column->addStretch();
    return page;
}

QWidget* NavLogView::buildLogPage()
{
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("navlog_scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("navlog_content"));
    content->setStyleSheet(QStringLiteral("#navlog_content { background: transparent; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header: title and aircraft, the three totals, the share button.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 8, 8);
    header->setSpacing(16);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    const auto elided = [content](const QString& key, QRgb colour, int pixelSize, int weight) {
        auto* label = new NavLogElidedLabel(content);
        label->setObjectName(key);
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        font.setWeight(static_cast<QFont::Weight>(weight));
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(colour).name()));
        return label;
    };
    m_title = elided(QStringLiteral("navlog_title"), 0xFFFFFFFF, 15, QFont::Bold);
    names->addWidget(m_title);
    m_aircraft = elided(QStringLiteral("navlog_aircraft"), NavLogParts::grey, 12, QFont::Normal);
    names->addWidget(m_aircraft);
    header->addLayout(names, 1);
    header->addWidget(NavLogParts::stat(QStringLiteral("DIST"), m_totalDistance, RoutePanelKit::blue, Qt::AlignRight,
                                 QStringLiteral("navlog_total_distance"), content));
    header->addWidget(NavLogParts::stat(QStringLiteral("ETE"), m_totalEte, RoutePanelKit::green, Qt::AlignRight, QStringLiteral("navlog_total_ete"),
                                 content));
    header->addWidget(NavLogParts::stat(QStringLiteral("FUEL"), m_totalFuel, RoutePanelKit::amber, Qt::AlignRight,
                                 QStringLiteral("navlog_total_fuel"), content));
    m_shareButton = RoutePanelKit::iconButton(QStringLiteral("share"), QStringLiteral("Share the NavLog as a PDF"), false,
                                              QStringLiteral("key_share_navlog_pdf"), content);
    connect(m_shareButton, &QToolButton::clicked, this, [this] {
        QCoro::Task<void> sharing = sharePdf();
        Q_UNUSED(sharing);
    });
    header->addWidget(m_shareButton);
    column->addLayout(header);
    column->addWidget(RoutePanelKit::divider(content));

    // The departure row.
    auto* departure = new QHBoxLayout;
    departure->setContentsMargins(12, 4, 12, 4);
    departure->setSpacing(6);
    auto* clockMark = new QLabel(MaterialIcons::glyph(QStringLiteral("schedule")), content);
    clockMark->setFont(MaterialIcons::font(15));
    clockMark->setStyleSheet(QStringLiteral("color: #94A3B8; background: transparent;"));
    departure->addWidget(clockMark);
    departure->addWidget(RoutePanelKit::label(QStringLiteral("DEPART"), NavLogParts::grey, 10, QFont::DemiBold, content));
    m_departure = new QPushButton(content);
    m_departure->setObjectName(QStringLiteral("key_navlog_departure_time"));
    m_departure->setCursor(Qt::PointingHandCursor);
    m_departure->setToolTip(QStringLiteral("Choose the departure time"));
    m_departure->setFont(RoutePanelKit::mono(13, QFont::Bold));
    m_departure->setStyleSheet(QStringLiteral("QPushButton { color: #22D3EE; border: none; background: transparent; padding: 0 2px; }"
                                              "QPushButton:hover { text-decoration: underline; }"));
    connect(m_departure, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onPickDepartureTime) {
            m_callbacks.onPickDepartureTime();
        }
    });
    departure->addWidget(m_departure);
    m_departureReset = RoutePanelKit::iconButton(QStringLiteral("close"), QStringLiteral("Depart now"), false,
                                                 QStringLiteral("key_navlog_departure_time_reset"), content);
    m_departureReset->setFixedSize(22, 22);
    m_departureReset->setIconSize(QSize(14, 14));
    connect(m_departureReset, &QToolButton::clicked, this, [this] {
        if (m_callbacks.onResetDepartureTime) {
            m_callbacks.onResetDepartureTime();
        }
    });
    departure->addWidget(m_departureReset);
    departure->addStretch(1);
    m_windsSource = new NavLogWindsChip(content);
    m_windsSource->setObjectName(QStringLiteral("key_navlog_winds_source"));
    m_windsSource->setCursor(Qt::PointingHandCursor);
    m_windsSource->setToolTip(QStringLiteral("Which winds aloft the log uses"));
    connect(m_windsSource, &QPushButton::clicked, this, &NavLogView::explainWindsSource);
    departure->addWidget(m_windsSource);
    departure->addStretch(1);
    departure->addWidget(RoutePanelKit::label(QStringLiteral("ARRIVE"), NavLogParts::grey, 10, QFont::DemiBold, content));
    m_arrival = new QLabel(content);
    m_arrival->setObjectName(QStringLiteral("key_navlog_arrival_time"));
    m_arrival->setFont(RoutePanelKit::mono(13, QFont::Bold));
    m_arrival->setStyleSheet(QStringLiteral("color: #4ADE80; background: transparent;"));
    departure->addWidget(m_arrival);
    column->addLayout(departure);
    column->addWidget(RoutePanelKit::divider(content));

    // The leg table: its own sideways scroll, every row shown (the page scrolls up and down).
    m_model = new NavLogTableModel(this);
    m_table = new QTableView(content);
    m_table->setObjectName(QStringLiteral("navlog_table"));
    m_table->setModel(m_model);
    // Each cell's text is laid out once and drawn again from the kept layout on later repaints.
    m_table->setItemDelegate(new NavLogCellDelegate(m_table));
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideNone);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kNavLogRowHeight);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->horizontalHeader()->setFixedHeight(24);
    m_table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_table->setStyleSheet(QStringLiteral(
        "QTableView { background: transparent; border: none; color: #E2E8F0; }"
        "QTableView::item { padding-left: 6px; padding-right: 6px; border-bottom: 1px solid #1E293B; }"
        "QHeaderView { background: transparent; }"
        "QHeaderView::section { background: transparent; color: #94A3B8; border: none; border-bottom: 1px solid #334155;"
        // The cells add the style's 3 px text margin to their padding: the headers match it, so
        // each label stands over its column's figures.
        " font-size: 10px; font-weight: bold; padding: 0 9px; }"));
    column->addWidget(m_table);
    m_legend = RoutePanelKit::label(QString(), NavLogParts::grey, 11, QFont::Normal, content);
    m_legend->setObjectName(QStringLiteral("navlog_legend"));
    m_legend->setWordWrap(true);
    m_legend->setContentsMargins(12, 4, 12, 4);
    column->addWidget(m_legend);

    // The fuel summary on a darker band.
    m_fuel = new NavLogFuelSummary(
        [this](FuelReserveType type) {
            // The chosen rule again changes nothing.
            if (type != m_inputs.reserveType && m_callbacks.onReserveTypeChanged) {
                m_callbacks.onReserveTypeChanged(type);
            }
        },
        content);
    column->addWidget(m_fuel);
    column->addStretch();

    m_scroll->setWidget(content);
    return m_scroll;
}

std::optional<Aircraft> NavLogView::effectiveAircraft(const std::optional<Aircraft>& aircraft, const EditingFlightPlan& plan)
{
    if (!aircraft) {
        return std::nullopt;
    }
    if (plan.selectedProfileName) {
        if (const std::optional<PerformanceProfile> profile = aircraft->profileByName(*plan.selectedProfileName)) {
            return aircraft->applyProfile(*profile);
        }
    }
    return aircraft;
}

QString NavLogView::pdfFileName(const QString& title)
{
    return QStringLiteral("quillmarsh_navlog_") + ShareService::sanitizeFileName(title) + QStringLiteral(".pdf");
}

void NavLogView::setInputs(NavLogViewInputs inputs)
{
    m_inputs = std::move(inputs);
    build();
}

void NavLogView::showMessage(const QString& icon, const QString& title, const QString& text)
{
    m_log.reset();
    m_messageIcon->setText(MaterialIcons::glyph(icon));
    m_messageTitle->setText(title);
    m_messageText->setText(text);
    m_pages->setCurrentIndex(0);
}

void NavLogView::build()
{
    const std::optional<Aircraft> aircraft = effectiveAircraft(m_inputs.aircraft, m_inputs.plan);
    m_moment = m_inputs.departureTime.value_or(m_clock.now().toLocalTime());
    if (!aircraft) {
        showMessage(QStringLiteral("flight"), QStringLiteral("No aircraft selected"),
                    QStringLiteral("Set a default aircraft in Settings to generate a NavLog."));
        return;
    }
    const WindsAloftForecast* forecast = m_inputs.forecast ? &*m_inputs.forecast : nullptr;
    std::optional<NavLog> log = NavLogCalculator::compute(*aircraft, m_moment, m_inputs.plan, m_inputs.reserveType, forecast,
                                                          m_inputs.fieldElevations);
    if (!log || log->legs.empty()) {
        showMessage(QStringLiteral("route"), QStringLiteral("Not enough waypoints"), QStringLiteral("Add at least 2 waypoints to compute a NavLog."));
        return;
    }
    m_log = std::move(log);
    fillLog(*m_log);
    m_pages->setCurrentIndex(1);
}

void NavLogView::fillLog(const NavLog& log)
{
    static_cast<NavLogElidedLabel*>(m_title)->setFullText(log.title);
    static_cast<NavLogElidedLabel*>(m_aircraft)->setFullText(log.tailNumber + QStringLiteral(" (") + log.aircraftType + QStringLiteral(")"));
    m_totalDistance->setText(QString::number(std::llround(log.totalDistanceNm())) + QStringLiteral(" nm"));
    m_totalEte->setText(log.totalEteFormatted());
    m_totalFuel->setText(NavLogParts::gallons(log.totalFuelGal()));
    m_shareButton->setEnabled(m_share != nullptr && !m_sharing);

    m_departure->setText(NavLogTexts::departureTimeLabel(m_inputs.departureTime, m_clock.now()));
    m_departureReset->setVisible(m_inputs.departureTime.has_value());
    const QString source = NavLogTexts::windsSourceText(m_inputs.forecast, m_moment);
    static_cast<NavLogWindsChip*>(m_windsSource)->setFullText(source);
    const QColor sourceColour = NavLogTexts::windsSourceColor(m_inputs.forecast, m_moment);
    if (!m_windsSourceColour || *m_windsSourceColour != sourceColour) {
        m_windsSourceColour = sourceColour;
        m_windsSource->setIcon(MaterialIcons::icon(QStringLiteral("air"), sourceColour));
    }
    m_windsSource->setIconSize(QSize(14, 14));
    NavLogParts::restyle(m_windsSource, QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 11px; padding: 2px 8px;"
                                                " background: %3; text-align: center; }")
                                     .arg(sourceColour.name(), AppTheme::rgba(sourceColour.rgba(), 0.45),
                                          AppTheme::rgba(sourceColour.rgba(), 0.10)));
    m_arrival->setText(log.arrivalTimeFormatted());

    m_model->setLegs(log.legs);
    fitTable();

    m_fuel->setLog(log, m_inputs.reserveType);
}

void NavLogView::fitTable()
{
    // Column widths from the monospace face: the widest text a column can hold, spread out to
    // fill the panel when it is wider than the table needs.
    const QFontMetrics mono(RoutePanelKit::mono(12));
    const int digit = mono.horizontalAdvance(QLatin1Char('0'));
    int widestId = 5;
    for (const NavLogLeg& leg : m_model->legs()) {
        widestId = std::max({widestId, static_cast<int>(leg.fromId.size()), static_cast<int>(leg.toId.size())});
    }
    const int chars[NavLogTableModel::columnCount_] = {std::min(widestId, 16), 4, 6, 5, 7, 4, 4, 4, 6, 6, 5, 6};
    int natural[NavLogTableModel::columnCount_];
    int sum = 0;
    for (int c = 0; c < NavLogTableModel::columnCount_; ++c) {
        natural[c] = chars[c] * digit + 14;
        sum += natural[c];
    }
    // Room for the page's own scroll bar is kept whether it shows yet or not: it comes once the
    // table's height is set, and no resize follows to fit the columns again.
    const int available = m_table->viewport()->width() > 0
        ? m_scroll->width() - 2 * m_scroll->frameWidth() - m_scroll->verticalScrollBar()->sizeHint().width() - 2 * m_table->frameWidth()
        : sum;
    // A narrow panel drops the columns a pilot reads last, so that time and fuel to go never
    // scroll out of sight; the legend says which are left out.
    static constexpr int kDropOrder[] = {NavLogTableModel::tas, NavLogTableModel::wind, NavLogTableModel::alt,
        NavLogTableModel::crs, NavLogTableModel::gs, NavLogTableModel::dist, NavLogTableModel::eta};
    bool hidden[NavLogTableModel::columnCount_] = {};
    QStringList dropped;
    int shown = NavLogTableModel::columnCount_;
    for (const int c : kDropOrder) {
        if (sum <= available) {
            break;
        }
        hidden[c] = true;
        sum -= natural[c];
        --shown;
        dropped << m_model->headerData(c, Qt::Horizontal).toString();
    }
    const int extra = std::max(0, available - sum) / shown;
    for (int c = 0; c < NavLogTableModel::columnCount_; ++c) {
        m_table->setColumnHidden(c, hidden[c]);
        if (!hidden[c]) {
            m_table->setColumnWidth(c, natural[c] + extra);
        }
    }
    QString legend = QStringLiteral("Courses and headings are true.");
    if (!dropped.isEmpty()) {
        legend += QStringLiteral(" Widen the panel for ") + dropped.join(QStringLiteral(", ")) + QLatin1Char('.');
    }
    if (m_legend->text() != legend) {
        m_legend->setText(legend);
    }
    const int scrollBar = sum > available ? m_table->horizontalScrollBar()->sizeHint().height() : 0;
    const int height = m_table->horizontalHeader()->height() + m_model->rowCount() * kNavLogRowHeight + scrollBar + 2;
    // Set again, the same height would still have the page laid out anew.
    if (m_table->minimumHeight() != height || m_table->maximumHeight() != height) {
        m_table->setFixedHeight(height);
    }
}

void NavLogView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_log) {
        fitTable();
    }
}

QSize NavLogView::sizeHint() const
{
    if (m_pages->currentIndex() == 0) {
        return {400, 220};
    }
    const QWidget* content = m_scroll->widget();
    return {400, content->sizeHint().height() + 2};
}

void NavLogView::explainWindsSource()
{
    if (MessageArea* messages = MessageArea::of(this)) {
        messages->hideMessage();
        messages->showMessage(NavLogTexts::windsSourceExplanation(m_inputs.plan, m_inputs.forecast, m_moment),
                              m_inputs.forecast && NavLogTexts::isOutsideForUseWindow(*m_inputs.forecast, m_moment) ? MessageArea::Kind::warning
                                                                                                      : MessageArea::Kind::info,
                              6000);
    }
}

QCoro::Task<void> NavLogView::sharePdf()
{
    if (!m_log || !m_share || m_sharing) {
        co_return;
    }
    QPointer<NavLogView> self(this);
    // Copies: the panel may close while the PDF is built and shared.
    ShareService* share = m_share;
    const NavLog log = *m_log;
    const QString title = log.title;
    const QString windsLabel = NavLogTexts::pdfWindsLabel(m_inputs.forecast, m_moment);
    m_sharing = true;
    m_shareButton->setEnabled(false);
    QString error;
    try {
        QCoro::Task<QByteArray> building = NavLogPdfExporter::buildPdf(log, windsLabel);
        const QByteArray bytes = co_await std::move(building);
        QCoro::Task<void> sharing =
            share->shareBytes(bytes, pdfFileName(title), QStringLiteral("application/pdf"), QStringLiteral("NavLog ") + title);
        co_await std::move(sharing);
    } catch (const std::exception& e) {
        error = QString::fromStdString(e.what());
    }
    if (!self) {
        co_return;
    }
    self->m_sharing = false;
    self->m_shareButton->setEnabled(self->m_log.has_value());
    if (!error.isEmpty()) {
        // The pilot pressed share and must learn it did not happen.
        AppLogger::warning(QStringLiteral("NavLogView"), QStringLiteral("NavLog PDF share failed: ") + error);
        if (MessageArea* messages = MessageArea::of(self)) {
            messages->showError(QStringLiteral("Could not share the NavLog PDF: ") + error);
        }
    }
}

} // namespace qm
