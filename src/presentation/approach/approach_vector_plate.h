#pragma once

#include "domain/procedures/approach_briefing.h"

#include <QPointer>
#include <QWidget>

namespace qm {

// The briefing's plan-view panel, 240 pixels high: nothing without legs, "No plan-view data" with
// fewer than two located legs, else the plan-view painter with a "Tap to zoom" hint; a click opens
// the same drawing full screen with pan and zoom from 1× to 6×.
class ApproachVectorPlate : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 240;

    ApproachVectorPlate(std::vector<BriefingLeg> approachLegs, std::vector<BriefingLeg> missedLegs,
                        std::optional<RunwayBriefingInfo> runway, QWidget* parent = nullptr);

    bool hasPlanView() const { return m_pointCount >= 2; }
    // Opens the full-screen view over the window; returns it.
    QWidget* showFullScreen();
    QWidget* fullScreenView() const { return m_fullScreen; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::vector<BriefingLeg> m_approach;
    std::vector<BriefingLeg> m_missed;
    std::optional<RunwayBriefingInfo> m_runway;
    int m_pointCount = 0;
    QPointer<QWidget> m_fullScreen;
};

// The full-screen plan view: a dark panel with the painter, panned by drag and zoomed by the
// wheel or keys from 1× to 6×, and a round close button at its top left. Escape closes it.
class ApproachVectorPlateFullScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxZoom = 6.0;

    ApproachVectorPlateFullScreen(std::vector<BriefingLeg> approachLegs, std::vector<BriefingLeg> missedLegs,
                                  std::optional<RunwayBriefingInfo> runway, QWidget* host);

    double zoom() const { return m_zoom; }
    void zoomAbout(double zoom, QPointF anchor);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRectF panelRect() const;
    void clampPan();

    std::vector<BriefingLeg> m_approach;
    std::vector<BriefingLeg> m_missed;
    std::optional<RunwayBriefingInfo> m_runway;
    double m_zoom = 1.0;
    QPointF m_pan;
    std::optional<QPointF> m_dragFrom;
    QWidget* m_close;
};

} // namespace qm
