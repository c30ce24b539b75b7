#include "presentation/plates/map_plate_overlay.h"

#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"
#include "data/plates/plate_rasterizer.h"
#include "platform/map/map_view.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/map/map_screen.h"
#include "presentation/map/safe_map_controller.h"
#include "presentation/plates/plate_image_overlay_layer.h"
#include "presentation/plates/plate_overlay_service.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

const QString kMapPlateLog = QStringLiteral("MapScreen");

} // namespace

MapPlateOverlay::MapPlateOverlay(MapScreen& map, PlateOverlayService& handOff) : QObject(&map), m_map(&map), m_handOff(&handOff)
{
    m_button = new QToolButton(&map);
    m_button->setObjectName(QStringLiteral("map_plate_overlay_button"));
    m_button->setToolTip(QStringLiteral("Plate overlay"));
    m_button->setFixedSize(40, 40);
    m_button->setIconSize(QSize(18, 18));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setIcon(MaterialIcons::icon(QStringLiteral("layers"), QColor(Qt::white)));
    m_button->setStyleSheet(QStringLiteral("QToolButton { background: #C026D3; border: 1px solid #D946EF; border-radius: 10px; }"));
    m_button->hide();
    connect(m_button, &QToolButton::clicked, this, [this] { showPlateOverlayControls(); });
    m_spinner = new CircularProgressIndicator(QColor::fromRgba(0xFFD946EF), &map);
    m_spinner->setObjectName(QStringLiteral("map_plate_overlay_loading"));
    m_spinner->setToolTip(QStringLiteral("Rendering the plate"));
    m_spinner->setFixedSize(40, 40);
    m_spinner->hide();
    map.installEventFilter(this);
    if (QWidget* controls = map.findChild<QWidget*>(QStringLiteral("map_controls"))) {
        controls->installEventFilter(this);
    }
    connect(m_handOff, &PlateOverlayService::changed, this, &MapPlateOverlay::checkPendingPlateOverlay);
    // A plate handed over before this screen existed is taken now.
    checkPendingPlateOverlay();
}

void MapPlateOverlay::checkPendingPlateOverlay()
{
    if (!m_handOff->pendingPlate() || !m_handOff->pendingGeoref()) {
        return;
    }
    auto [plate, georef] = m_handOff->consumePending();
    if (plate && georef) {
        loadPlateOverlayDirect(*plate, *georef);
    }
}

QCoro::Task<void> MapPlateOverlay::loadPlateOverlayDirect(Plate plate, PlateGeoref georef)
{
    if (!plate.pdfPath || plate.pdfPath->isEmpty()) {
        AppLogger::debug(kMapPlateLog, QStringLiteral("Plate has no PDF path"));
        co_return;
    }
    const quint64 request = ++m_latestRequest;
    ++m_pendingRenders;
    m_loading = true;
    placeButton();
    QPointer<MapPlateOverlay> self(this);
    std::optional<QByteArray> bytes;
    try {
        auto render = PlateRasterizer::renderPlateToImage(*plate.pdfPath);
        bytes = co_await std::move(render);
    } catch (const std::exception& error) {
        AppLogger::debug(kMapPlateLog, QStringLiteral("Error loading plate overlay: ") + QString::fromUtf8(error.what()));
    }
    if (!self) {
        co_return;
    }
    --m_pendingRenders;
    m_loading = m_pendingRenders > 0;
    if (!bytes) {
        AppLogger::debug(kMapPlateLog, QStringLiteral("Failed to render plate"));
        placeButton();
        co_return;
    }
    if (request != m_latestRequest) {
        // A plate handed over later is on its way; it alone is shown.
        placeButton();
        co_return;
    }
    auto decoding = runInWorker([png = std::move(*bytes)] {
        QImage image;
        image.loadFromData(png, "PNG");
        return image;
    });
    QImage image = co_await std::move(decoding);
    if (!self) {
        co_return;
    }
    if (request != m_latestRequest) {
        placeButton();
        co_return;
    }
    if (image.isNull()) {
        AppLogger::debug(kMapPlateLog, QStringLiteral("Failed to render plate"));
        placeButton();
        co_return;
    }
    m_plate = std::move(plate);
    m_georef = std::move(georef);
    m_image = std::move(image);
    publish();
    centreOn(m_georef->getCenter());
}

void MapPlateOverlay::centreOn(const LatLng& centre)
{
    if (!m_map) {
        return;
    }
    QObject::disconnect(m_readyMove);
    if (SafeMapController::safeMapMove(m_map->mapView(), centre, kPlateZoom)) {
        return;
    }
    // The view has no camera yet: the move waits for it.
    m_readyMove = connect(m_map->mapView(), &MapView::mapReady, this, [this, centre] {
        QObject::disconnect(m_readyMove);
        if (m_map) {
            SafeMapController::safeMapMove(m_map->mapView(), centre, kPlateZoom);
        }
    });
}

void MapPlateOverlay::publish()
{
    if (!m_map) {
        return;
    }
    std::shared_ptr<MapLayer> layer;
    if (m_image && m_georef && m_plate) {
        auto overlay = std::make_shared<PlateImageOverlayLayer>(QStringLiteral("plate_overlay_") + m_plate->id, *m_image, *m_georef);
        overlay->setOpacity(m_opacity);
        layer = overlay;
    }
    m_map->updateInputs([&layer](MapLayerInputs& inputs) { inputs.features.plateOverlay = layer; });
    placeButton();
    Q_EMIT overlayChanged();
}

void MapPlateOverlay::setOpacity(double opacity)
{
    m_opacity = std::clamp(opacity, 0.1, 1.0);
    publish();
}

QString MapPlateOverlay::opacityLabel(double opacity)
{
    return QString::number(int(opacity * 100 + 1e-9)) + QLatin1Char('%');
}

AdaptiveSheet* MapPlateOverlay::showPlateOverlayControls()
{
    if (!m_map) {
        return nullptr;
    }
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 500;
    options.dialogMaxHeight = 500;
    QPointer<MapPlateOverlay> self(this);
    return AdaptiveSheet::open(
        m_map,
        [self](AdaptiveSheet& sheet) -> QWidget* {
            auto* card = new QWidget;
            card->setObjectName(QStringLiteral("plate_overlay_sheet"));
            auto* column = new QVBoxLayout(card);
            column->setContentsMargins(12, 12, 12, 12);
            column->setSpacing(10);
            auto* header = new QHBoxLayout;
            auto* icon = new QLabel;
            icon->setPixmap(MaterialIcons::icon(QStringLiteral("map"), QColor::fromRgba(0xFFD946EF)).pixmap(22, 22));
            header->addWidget(icon);
            auto* titles = new QVBoxLayout;
            titles->setSpacing(0);
            const bool held = self && self->m_plate;
            auto* title = new QLabel(held ? self->m_plate->name : QStringLiteral("Plate Overlay"));
            title->setObjectName(QStringLiteral("plate_overlay_title"));
            title->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 16px; font-weight: bold;"));
            auto* airport = new QLabel(held ? self->m_plate->airportId : QString());
            airport->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px; font-family: monospace;"));
            titles->addWidget(title);
            titles->addWidget(airport);
            header->addLayout(titles, 1);
            auto* close = new QToolButton;
            close->setObjectName(QStringLiteral("plate_overlay_close"));
            close->setToolTip(QStringLiteral("Close"));
            close->setAutoRaise(true);
            close->setIcon(MaterialIcons::icon(QStringLiteral("close"), QColor::fromRgba(0xFF94A3B8)));
            QObject::connect(close, &QToolButton::clicked, &sheet, [&sheet] { sheet.pop(false); });
            header->addWidget(close);
            // The dialog form brings its own close button.
            close->setVisible(sheet.form() != AdaptiveSheet::Form::dialog);
            column->addLayout(header);
            auto* caption = new QLabel(QStringLiteral("OPACITY"));
            caption->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11px; font-weight: 600; letter-spacing: 1px;"));
            column->addWidget(caption);
            auto* sliderRow = new QHBoxLayout;
            auto* slider = new QSlider(Qt::Horizontal);
            slider->setObjectName(QStringLiteral("plate_overlay_opacity"));
            slider->setRange(1, 10);
            slider->setPageStep(1);
            const double opacity = self ? self->m_opacity : 0.7;
            slider->setValue(int(std::lround(opacity * 10)));
            auto* value = new QLabel(opacityLabel(opacity));
            value->setObjectName(QStringLiteral("plate_overlay_opacity_label"));
            value->setMinimumWidth(44);
            value->setStyleSheet(QStringLiteral("color: #F1F5F9; font-family: monospace;"));
            QObject::connect(slider, &QSlider::valueChanged, card, [self, value](int step) {
                const double next = step / 10.0;
                value->setText(opacityLabel(next));
                if (self) {
                    self->setOpacity(next);
                }
            });
            sliderRow->addWidget(slider, 1);
            sliderRow->addWidget(value);
            column->addLayout(sliderRow);
            auto* remove = new QPushButton(MaterialIcons::icon(QStringLiteral("clear"), QColor(Qt::white)), QStringLiteral("Remove Overlay"));
            remove->setObjectName(QStringLiteral("plate_overlay_remove"));
            remove->setCursor(Qt::PointingHandCursor);
            remove->setStyleSheet(QStringLiteral("QPushButton { background: #EF4444; color: white; border: none; border-radius: 10px;"
                                                 " padding: 10px; font-weight: bold; }"));
            QObject::connect(remove, &QPushButton::clicked, &sheet, [&sheet, self] {
                sheet.pop(true);
                if (self) {
                    self->clearPlateOverlay();
                }
            });
            column->addWidget(remove);
            return card;
        },
        options);
}

void MapPlateOverlay::clearPlateOverlay()
{
    m_plate.reset();
    m_georef.reset();
    m_image.reset();
    publish();
}

void MapPlateOverlay::placeButton()
{
    if (!m_map) {
        return;
    }
    QWidget* controls = m_map->findChild<QWidget*>(QStringLiteral("map_controls"));
    const int x = controls ? controls->x() : m_map->width() - 52;
    const int y = controls ? controls->geometry().bottom() + 7 : m_map->height() / 2;
    m_button->move(x, y);
    m_spinner->move(x, y);
    m_button->setVisible(m_image.has_value() && !m_loading);
    m_spinner->setVisible(m_loading);
    m_button->raise();
    m_spinner->raise();
}

bool MapPlateOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show) {
        placeButton();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qm
