#pragma once

#include "presentation/downloads/download_type.h"

#include <QObject>
#include <QPointer>

namespace qm {

class BackgroundDownloadIndicator;
class DataBloc;
class MapAviationDataCta;
class MapScreen;

// What the data holder adds to the map screen: the download chip and the "Get started" card over
// the map, and the chart hand-off: when a chart file waits to be replaced the map closes its
// chart files and answers ChartProvidersReleased; when the wait ends it opens its charts again,
// and when a first chart download ends it looks for the new chart file.
// Finds the session's holder once the map sits in the window.
class MapDataOverlays : public QObject {
    Q_OBJECT
public:
    explicit MapDataOverlays(MapScreen& map);

    BackgroundDownloadIndicator* indicator() const { return m_indicator; }
    MapAviationDataCta* cta() const { return m_cta; }
    DataBloc* bloc() const { return m_bloc; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tryAttach();
    void onState();
    void place();
    void placeCta();

    MapScreen* m_map;
    QPointer<DataBloc> m_bloc;
    BackgroundDownloadIndicator* m_indicator;
    MapAviationDataCta* m_cta;
    bool m_pending = false;
    DownloadType m_download = DownloadType::none;
};

} // namespace qm
