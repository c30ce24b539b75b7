#include "presentation/plates/georef_plate_viewer.h"

#include "core/log/app_logger.h"
#include "core/preferences/preferences_store.h"
#include "core/utils/run_in_worker.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/location/location_bloc.h"
#include "presentation/plates/pdf_page_view.h"
#include "presentation/plates/plate_own_ship_layer.h"
#include "presentation/plates/plate_overlay_service.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

const QString kPlateViewerLog = QStringLiteral("PlateViewer");
constexpr QRgb kPlateMagenta = 0xFFD946EF;

} // namespace

GeorefPlateViewer::GeorefPlateViewer(Plate plate, std::optional<PlateGeoref> georef, PlateViewerServices services, QWidget* parent)
    : QWidget(parent), m_plate(std::move(plate)), m_georef(std::move(georef)), m_services(services)
{
    setObjectName(QStringLiteral("georef_plate_viewer"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(AppTheme::background));
    setPalette(palette);
    buildChrome();
    loadPreferences();
    validatePdf();
    initLocationHolder();
    refreshHeader();
    refreshBody();
}

GeorefPlateViewer::~GeorefPlateViewer() = default;

void GeorefPlateViewer::buildChrome()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("plate_viewer_bar"));
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, QColor::fromRgba(AppTheme::surface));
    bar->setPalette(barPalette);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 12, 6);
    row->setSpacing(8);
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("plate_viewer_back"));
    back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), QColor::fromRgba(AppTheme::title)));
    back->setIconSize(QSize(22, 22));
    back->setToolTip(QStringLiteral("Back"));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] { popOrGo(this, QStringLiteral("/map")); });
    row->addWidget(back);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* airport = new QLabel(m_plate.airportId);
    airport->setObjectName(QStringLiteral("plate_viewer_airport"));
    QFont mono = AppTheme::font(AppTheme::TextStyle::titleMedium);
    mono.setFamily(QStringLiteral("monospace"));
    mono.setBold(true);
    airport->setFont(mono);
    airport->setStyleSheet(QStringLiteral("color: #F1F5F9;"));
    auto* name = new QLabel;
    name->setObjectName(QStringLiteral("plate_viewer_name"));
    name->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px;"));
    name->setText(m_plate.name);
    name->setToolTip(m_plate.name);
    // One line, cut with an ellipsis as the bar narrows.
    name->installEventFilter(this);
    name->setMinimumWidth(40);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(airport);
    titles->addWidget(name);
    row->addLayout(titles, 1);

    m_pageCounter = new QLabel;
    m_pageCounter->setObjectName(QStringLiteral("plate_viewer_page_counter"));
    m_pageCounter->setStyleSheet(QStringLiteral("color: #94A3B8; font-family: monospace; font-size: 13px;"));
    row->addWidget(m_pageCounter);

    m_nightButton = new QToolButton;
    m_nightButton->setObjectName(QStringLiteral("plate_viewer_night_view"));
    m_nightButton->setCheckable(true);
    m_nightButton->setIconSize(QSize(22, 22));
    m_nightButton->setAutoRaise(true);
    connect(m_nightButton, &QToolButton::clicked, this, &GeorefPlateViewer::setNightView);
    row->addWidget(m_nightButton);

    if (m_georef) {
        m_mapButton = new QToolButton;
        m_mapButton->setObjectName(QStringLiteral("plate_viewer_show_on_map"));
        m_mapButton->setIcon(MaterialIcons::icon(QStringLiteral("map"), QColor::fromRgba(AppTheme::title)));
        m_mapButton->setIconSize(QSize(22, 22));
        m_mapButton->setToolTip(QStringLiteral("Show on Map"));
        m_mapButton->setAutoRaise(true);
        connect(m_mapButton, &QToolButton::clicked, this, &GeorefPlateViewer::showOnMap);
        row->addWidget(m_mapButton);
        m_pin = new QLabel;
        m_pin->setObjectName(QStringLiteral("plate_viewer_overlay_pin"));
        m_pin->setFixedSize(24, 24);
        row->addWidget(m_pin);
    }
    column->addWidget(bar);

    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("plate_viewer_body"));
    column->addWidget(m_body, 1);
    auto* stack = new QVBoxLayout(m_body);
    stack->setContentsMargins(0, 0, 0, 0);

    m_spinner = new CircularProgressIndicator(QColor::fromRgba(kPlateMagenta));
    m_spinner->setObjectName(QStringLiteral("plate_viewer_loading"));
    m_spinner->setFixedSize(40, 40);
    stack->addWidget(m_spinner, 0, Qt::AlignCenter);

    m_errorView = new QWidget;
    m_errorView->setObjectName(QStringLiteral("plate_viewer_error"));
    auto* errorColumn = new QVBoxLayout(m_errorView);
    errorColumn->setAlignment(Qt::AlignCenter);
    auto* errorIcon = new QLabel;
    errorIcon->setPixmap(MaterialIcons::icon(QStringLiteral("error_outline"), QColor::fromRgba(AppTheme::error)).pixmap(56, 56));
    errorIcon->setAlignment(Qt::AlignCenter);
    m_errorText = new QLabel;
    m_errorText->setObjectName(QStringLiteral("plate_viewer_error_text"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    m_errorText->setStyleSheet(QStringLiteral("color: #E2E8F0; font-size: 16px;"));
    auto* retry = new QPushButton(QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("plate_viewer_retry"));
    retry->setCursor(Qt::PointingHandCursor);
    connect(retry, &QPushButton::clicked, this, &GeorefPlateViewer::retry);
    errorColumn->addWidget(errorIcon);
    errorColumn->addWidget(m_errorText);
    errorColumn->addSpacing(12);
    errorColumn->addWidget(retry, 0, Qt::AlignCenter);
    stack->addWidget(m_errorView);

    m_noController = new QLabel(QStringLiteral("No PDF controller available"));
    m_noController->setObjectName(QStringLiteral("plate_viewer_no_controller"));
    m_noController->setAlignment(Qt::AlignCenter);
    m_noController->setStyleSheet(QStringLiteral("color: #94A3B8;"));
    stack->addWidget(m_noController);

    m_plateArea = new QWidget;
    m_plateArea->setObjectName(QStringLiteral("plate_viewer_plate_area"));
    m_ownShip = std::make_unique<PlateOwnShipLayer>(m_plateArea);
    m_plateArea->installEventFilter(this);
    stack->addWidget(m_plateArea, 1);

    m_toggle = new QToolButton(this);
    m_toggle->setObjectName(QStringLiteral("plate_viewer_overlay_toggle"));
    m_toggle->setFixedSize(44, 44);
    m_toggle->setIconSize(QSize(20, 20));
    m_toggle->setCursor(Qt::PointingHandCursor);
    connect(m_toggle, &QToolButton::clicked, this, &GeorefPlateViewer::toggleOverlay);
    m_toggle->hide();
}

QCoro::Task<void> GeorefPlateViewer::validatePdf()
{
    const quint64 serial = ++m_validateSerial;
    if (!m_plate.pdfPath || m_plate.pdfPath->isEmpty()) {
        m_loading = false;
        m_error = QStringLiteral("PDF file path not available");
        refreshBody();
        co_return;
    }
    const QString path = *m_plate.pdfPath;
    QPointer<GeorefPlateViewer> self(this);
    auto check = runInWorker([path] { return QFileInfo(path).isFile(); });
    const bool exists = co_await std::move(check);
    if (!self || serial != m_validateSerial) {
        co_return;
    }
    if (!exists) {
        m_loading = false;
        m_error = QStringLiteral("PDF file not found");
        refreshBody();
        co_return;
    }
    m_loading = false;
    m_viewError.reset();
    m_pdf = new PdfPageView(m_plateArea);
    m_pdf->setRenderWorkers(m_services.renderWorkers);
    m_pdf->setNightView(m_nightView);
    m_pdf->lower();
    m_pdf->show();
    connect(m_pdf, &PdfPageView::matrixChanged, this, &GeorefPlateViewer::onViewerMatrixChanged);
    connect(m_pdf, &PdfPageView::documentLoaded, this, &GeorefPlateViewer::onDocumentLoaded);
    connect(m_pdf, &PdfPageView::pageChanged, this, [this](int page) {
        m_currentPage = page > 0 ? page : 1;
        refreshHeader();
    });
    connect(m_pdf, &PdfPageView::loadFailed, this, [this](const QString& message) {
        m_viewError = QStringLiteral("Error loading PDF: ") + message;
        refreshBody();
    });
    if (m_georef) {
        m_coordinator = std::make_unique<PlateOverlayCoordinator>(*m_georef, m_layoutSize);
    }
    refreshBody();
    layoutPlateArea();
    m_pdf->setDocument(path);
}

void GeorefPlateViewer::loadPreferences()
{
    m_overlayEnabled = m_services.preferences.getBool(kOverlayPreference).value_or(true);
    m_nightView = m_services.preferences.getBool(kNightViewPreference).value_or(false);
    showNightButton();
}

void GeorefPlateViewer::setNightView(bool night)
{
    m_nightView = night;
    if (m_pdf) {
        m_pdf->setNightView(night);
    }
    showNightButton();
    if (!m_services.preferences.setBool(kNightViewPreference, night)) {
        AppLogger::warning(kPlateViewerLog, QStringLiteral("Night view preference not saved"));
    }
}

void GeorefPlateViewer::showNightButton()
{
    if (!m_nightButton) {
        return;
    }
    m_nightButton->setChecked(m_nightView);
    m_nightButton->setIcon(MaterialIcons::icon(m_nightView ? QStringLiteral("dark_mode") : QStringLiteral("light_mode"),
                                               QColor::fromRgba(m_nightView ? AppTheme::accent : AppTheme::title)));
    m_nightButton->setToolTip(m_nightView ? QStringLiteral("Night view on: the plate is dimmed with inverted colours. Click for the "
                                                           "plate as printed.")
                                          : QStringLiteral("Night view: dim the plate with inverted colours"));
}

void GeorefPlateViewer::initLocationHolder()
{
    if (!m_georef || !m_services.location) {
        return;
    }
    m_locationHolder = m_services.location;
    m_locationHolder->add(StartLocationTracking{});
    connect(m_locationHolder, &BlocBase::stateChanged, this, [this] { refreshOverlay(true); });
}

void GeorefPlateViewer::onDocumentLoaded(int pageCount, QSizeF firstPage)
{
    m_pageCount = pageCount;
    if (m_coordinator && pageCount > 0) {
        m_coordinator->setDocumentPageSize(firstPage);
    }
    refreshHeader();
    refreshOverlay(true);
}

void GeorefPlateViewer::onViewerMatrixChanged()
{
    if (!m_pdf) {
        return;
    }
    if (m_coordinator) {
        m_coordinator->setViewerMatrix(m_pdf->matrix());
        refreshOverlay(false);
    }
}

void GeorefPlateViewer::refreshHeader()
{
    m_pageCounter->setVisible(m_pageCount > 1);
    m_pageCounter->setText(QString::number(m_currentPage) + QStringLiteral(" / ") + QString::number(m_pageCount));
    if (m_pin) {
        const QColor colour = QColor::fromRgba(m_overlayEnabled ? kPlateMagenta : 0xFF475569);
        m_pin->setPixmap(MaterialIcons::icon(QStringLiteral("location_on"), colour).pixmap(20, 20));
        m_pin->setToolTip(m_overlayEnabled ? QStringLiteral("Own-ship on plate: on") : QStringLiteral("Own-ship on plate: off"));
    }
}

void GeorefPlateViewer::refreshBody()
{
    const bool error = !m_loading && m_error.has_value();
    const bool noController = !m_loading && !error && (!m_pdf || !m_plate.pdfPath);
    m_spinner->setVisible(m_loading);
    m_errorView->setVisible(error);
    if (error) {
        m_errorText->setText(*m_error);
    }
    m_noController->setVisible(noController);
    m_plateArea->setVisible(!m_loading && !error && !noController);
    if (m_pdf && m_viewError) {
        if (!m_viewErrorLabel) {
            m_viewErrorLabel = new QLabel(m_plateArea);
            m_viewErrorLabel->setObjectName(QStringLiteral("plate_viewer_pdf_error"));
            m_viewErrorLabel->setAlignment(Qt::AlignCenter);
            m_viewErrorLabel->setWordWrap(true);
            m_viewErrorLabel->setStyleSheet(QStringLiteral("color: #E2E8F0; font-size: 15px; background: #020617;"));
        }
        m_viewErrorLabel->setText(*m_viewError);
        m_viewErrorLabel->show();
        m_viewErrorLabel->raise();
    } else if (m_viewErrorLabel) {
        m_viewErrorLabel->hide();
    }
    if (m_georef && m_disclaimerVisible && m_pdf && !m_banner) {
        // A strip between the bar and the plate, never over it: the own-ship, the edge arrow and
        // the plate's minimums stay in sight at every zoom and pan.
        m_banner = new QWidget(this);
        m_banner->setObjectName(QStringLiteral("plate_viewer_disclaimer"));
        m_banner->setCursor(Qt::PointingHandCursor);
        m_banner->setAttribute(Qt::WA_StyledBackground);
        m_banner->setStyleSheet(QStringLiteral("#plate_viewer_disclaimer { background: rgb(120, 53, 15); border: none;"
                                               " border-bottom: 1px solid #F59E0B; }"));
        auto* row = new QHBoxLayout(m_banner);
        row->setContentsMargins(12, 8, 10, 8);
        auto* warn = new QLabel;
        warn->setPixmap(MaterialIcons::icon(QStringLiteral("warning"), QColor::fromRgba(0xFFFBBF24)).pixmap(18, 18));
        auto* text = new QLabel(kDisclaimer);
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: rgba(251, 191, 36, 230); font-size: 12px; background: transparent;"));
        auto* close = new QLabel;
        close->setPixmap(MaterialIcons::icon(QStringLiteral("close"), QColor::fromRgba(0xFFFBBF24)).pixmap(16, 16));
        row->addWidget(warn);
        row->addWidget(text, 1);
        row->addWidget(close);
        m_banner->installEventFilter(this);
        static_cast<QVBoxLayout*>(layout())->insertWidget(1, m_banner);
    }
    if (m_banner) {
        m_banner->setVisible(m_disclaimerVisible);
    }
    layoutPlateArea();
    refreshOverlay(false);
}

void GeorefPlateViewer::layoutPlateArea()
{
    if (!m_plateArea) {
        return;
    }
    const QSize area = m_plateArea->size();
    // The layout pass measures the plate area; the coordinator follows it without a rebuild.
    if (QSizeF(area) != m_layoutSize) {
        m_layoutSize = QSizeF(area);
        if (m_coordinator) {
            m_coordinator->setViewSize(m_layoutSize);
        }
    }
    if (m_pdf) {
        m_pdf->setGeometry(QRect(QPoint(0, 0), area));
        if (m_coordinator) {
            m_coordinator->setViewerMatrix(m_pdf->matrix());
        }
    }
    if (m_viewErrorLabel) {
        m_viewErrorLabel->setGeometry(QRect(QPoint(0, 0), area));
    }
    // The switch floats at the bottom right of the whole page.
    m_toggle->move(width() - m_toggle->width() - 16, height() - m_toggle->height() - 16);
    m_toggle->raise();
}

void GeorefPlateViewer::refreshOverlay(bool logLines)
{
    // The switch: only with a georeference, a location holder, and a live fix.
    bool hasFix = false;
    LocationState location;
    if (m_locationHolder) {
        location = m_locationHolder->state();
        hasFix = location.status == LocationStatus::tracking && location.position.has_value();
    }
    m_toggle->setVisible(m_georef && m_locationHolder && hasFix);
    if (m_toggle->isVisible()) {
        m_toggle->setIcon(MaterialIcons::icon(m_overlayEnabled ? QStringLiteral("flight") : QStringLiteral("airplanemode_inactive"),
                                              QColor::fromRgba(AppTheme::title)));
        m_toggle->setToolTip(m_overlayEnabled ? QStringLiteral("Hide own-ship on plate") : QStringLiteral("Show own-ship on plate"));
        m_toggle->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 22px; border: none; }")
                                    .arg(m_overlayEnabled ? QStringLiteral("#D946EF") : QStringLiteral("#334155")));
        m_toggle->raise();
    }

    if (!m_georef || !m_overlayEnabled || !m_pdf || !m_plateArea->isVisible() || m_viewError) {
        m_ownShip->hide();
        return;
    }
    if (!m_locationHolder) {
        if (logLines) {
            AppLogger::debug(kPlateViewerLog, QStringLiteral("No LocationBloc available"));
        }
        m_ownShip->hide();
        return;
    }
    if (logLines) {
        AppLogger::debug(kPlateViewerLog, QStringLiteral("hasGps=%1, pos=%2")
                                              .arg(hasFix ? QStringLiteral("true") : QStringLiteral("false"))
                                              .arg(location.position ? QStringLiteral("LatLng(%1, %2)").arg(location.position->latitude).arg(location.position->longitude) : QStringLiteral("null")));
    }
    if (!hasFix) {
        if (logLines) {
            AppLogger::debug(kPlateViewerLog, QStringLiteral("No GPS signal or position"));
        }
        m_ownShip->hide();
        return;
    }
    if (!m_coordinator) {
        if (logLines) {
            AppLogger::debug(kPlateViewerLog, QStringLiteral("Coordinator is null"));
        }
        m_ownShip->hide();
        return;
    }
    m_ownShip->place(location, *m_coordinator, m_layoutSize, logLines);
}

std::optional<QPointF> GeorefPlateViewer::markerCentre() const { return m_ownShip->markerCentre(); }

bool GeorefPlateViewer::isOffScreenIndicatorShown() const { return m_ownShip->isIndicatorShown(); }

void GeorefPlateViewer::toggleOverlay()
{
    m_overlayEnabled = !m_overlayEnabled;
    refreshHeader();
    refreshOverlay(false);
    // Not awaited: a failed write leaves the switch as the pilot set it for this page.
    if (!m_services.preferences.setBool(kOverlayPreference, m_overlayEnabled)) {
        AppLogger::debug(kPlateViewerLog, QStringLiteral("could not store the overlay switch"));
    }
}

void GeorefPlateViewer::dismissDisclaimer()
{
    m_disclaimerVisible = false;
    if (m_banner) {
        m_banner->hide();
    }
}

void GeorefPlateViewer::showOnMap()
{
    if (!m_georef) {
        return;
    }
    if (m_services.overlayHandOff) {
        m_services.overlayHandOff->setPendingOverlay(m_plate, *m_georef);
    }
    Q_EMIT shownOnMap();
    if (AppRouter* router = AppRouter::of(this)) {
        // Popping deletes this page later; the router outlives it.
        if (router->canPop()) {
            router->pop();
        }
        router->go(QStringLiteral("/map"));
    }
}

void GeorefPlateViewer::retry()
{
    m_loading = true;
    m_error.reset();
    refreshBody();
    validatePdf();
}

void GeorefPlateViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPlateArea();
    refreshOverlay(false);
}

bool GeorefPlateViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_plateArea && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        layoutPlateArea();
        refreshOverlay(false);
    }
    if (event->type() == QEvent::Resize && watched->objectName() == QStringLiteral("plate_viewer_name")) {
        auto* name = static_cast<QLabel*>(watched);
        const QString elided = name->fontMetrics().elidedText(m_plate.name, Qt::ElideRight, name->width());
        if (elided != name->text()) {
            name->setText(elided);
        }
    }
    if (watched == m_banner && event->type() == QEvent::MouseButtonRelease) {
        dismissDisclaimer();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qm
