#pragma once

#include "presentation/location/location_state.h"
#include "presentation/map/map_layer_inputs.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace qm {

class SyncBloc;

// The bar along the bottom of the map: GPS, traffic and connectivity, each a coloured dot and a
// word, and the sync badge.
class MapStatusBar : public QWidget {
    Q_OBJECT
public:
    // The sync holder is the session's; without one the bar shows no sync badge and "Online".
    explicit MapStatusBar(SyncBloc* sync, QWidget* parent = nullptr);

    // "GPS ±12m", "GPS", "GPS Denied", "GPS Off", "No GPS".
    static QString gpsText(const LocationState& location);
    void setLocation(const LocationState& location);
    void setTraffic(const MapTrafficInputs& traffic);

    QString gpsItemText() const;
    QString trafficItemText() const;
    QString connectivityItemText() const;

private:
    struct Item {
        QLabel* dot;
        QLabel* text;
    };
    Item addItem(const QString& name);
    static void paintItem(const Item& item, const QString& text, QRgb dot, QRgb color);
    void showSync();

    QPointer<SyncBloc> m_sync;
    Item m_gps;
    Item m_traffic;
    Item m_connectivity;
};

} // namespace qm
