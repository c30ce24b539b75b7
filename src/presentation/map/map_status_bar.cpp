#include "presentation/map/map_status_bar.h"

#include "presentation/sync/sync_bloc.h"
#include "presentation/sync/sync_status_indicator.h"

#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

namespace qm {
namespace {
constexpr QRgb kStatusLiveDot = 0xFF22C55E;
constexpr QRgb kStatusLiveText = 0xFF4ADE80;
constexpr QRgb kStatusIdleDot = 0xFF64748B;
constexpr QRgb kStatusIdleText = 0xFF94A3B8;
} // namespace

MapStatusBar::MapStatusBar(SyncBloc* sync, QWidget* parent) : QWidget(parent), m_sync(sync)
{
    setObjectName(QStringLiteral("map_status_bar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#map_status_bar { background: rgba(15,23,42,230); border: 1px solid rgba(51,65,85,128);"
                                 " border-radius: 12px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 4, 8, 4);
    row->setSpacing(8);
    m_gps = addItem(QStringLiteral("map_status_gps"));
    row->addStretch();
    m_traffic = addItem(QStringLiteral("map_status_traffic"));
    row->addStretch();
    m_connectivity = addItem(QStringLiteral("map_status_connectivity"));
    row->addStretch();
    if (m_sync) {
        auto* badge = new SyncStatusIndicator(*m_sync, this);
        badge->setObjectName(QStringLiteral("map_status_sync"));
        row->addWidget(badge);
        connect(m_sync, &BlocBase::stateChanged, this, &MapStatusBar::showSync);
    }
    setLocation(LocationState{});
    setTraffic(MapTrafficInputs{});
    showSync();
}

MapStatusBar::Item MapStatusBar::addItem(const QString& name)
{
    auto* box = new QWidget(this);
    box->setObjectName(name);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    Item item{new QLabel(box), new QLabel(box)};
    item.dot->setFixedSize(8, 8);
    item.text->setObjectName(name + QStringLiteral("_text"));
    layout->addWidget(item.dot);
    layout->addWidget(item.text);
    static_cast<QHBoxLayout*>(this->layout())->addWidget(box);
    return item;
}

void MapStatusBar::paintItem(const Item& item, const QString& text, QRgb dot, QRgb color)
{
    item.dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(QColor::fromRgba(dot).name()));
    item.text->setStyleSheet(QStringLiteral("color: %1; font-size: 12pt;").arg(QColor::fromRgba(color).name()));
    item.text->setText(text);
}

QString MapStatusBar::gpsText(const LocationState& location)
{
    const bool fix = location.status == LocationStatus::tracking && location.position;
    if (fix) {
        if (location.accuracy && *location.accuracy < 100.0) {
            return QStringLiteral("GPS ±%1m").arg(std::lround(*location.accuracy));
        }
        return QStringLiteral("GPS");
    }
    switch (location.status) {
    case LocationStatus::permissionDenied: return QStringLiteral("GPS Denied");
    case LocationStatus::serviceDisabled: return QStringLiteral("GPS Off");
    default: break;
    }
    return QStringLiteral("No GPS");
}

void MapStatusBar::setLocation(const LocationState& location)
{
    const bool fix = location.status == LocationStatus::tracking && location.position;
    paintItem(m_gps, gpsText(location), fix ? kStatusLiveDot : kStatusIdleDot, fix ? kStatusLiveText : kStatusIdleText);
}

void MapStatusBar::setTraffic(const MapTrafficInputs& traffic)
{
    paintItem(m_traffic, traffic.statusText, traffic.isLive ? kStatusLiveDot : kStatusIdleDot,
        traffic.isLive ? kStatusLiveText : kStatusIdleText);
}

void MapStatusBar::showSync()
{
    const bool online = !m_sync || m_sync->state().isOnline;
    paintItem(m_connectivity, online ? QStringLiteral("Online") : QStringLiteral("Offline"),
        online ? kStatusLiveDot : 0xFFF59E0B, online ? kStatusLiveText : 0xFFFBBF24);
}

QString MapStatusBar::gpsItemText() const { return m_gps.text->text(); }
QString MapStatusBar::trafficItemText() const { return m_traffic.text->text(); }
QString MapStatusBar::connectivityItemText() const { return m_connectivity.text->text(); }

} // namespace qm
