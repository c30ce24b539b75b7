/*
 * Shows an approach's plan view as a fixed-height panel and, on a left click, as an overlay
 * covering the panel's window. Both widgets hold their own copies of the legs and runway and
 * rebuild the plotted points at every paint, so no drawing state outlives a paint. The overlay's
 * view is a zoom factor and a pan offset in widget pixels from the panel's top left. Wheel, keys
 * and drag change these two, clampPan() limits the offset, and paintEvent() applies them as a
 * translation followed by a scale.
 */
#include "presentation/approach/approach_vector_plate.h"

#include "presentation/approach/approach_vector_plate_painter.h"
#include "presentation/common/material_icons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

void paintVectorFrame(QPainter& painter, const QRectF& rect, QColor fill)
{
    QPainterPath frame;
    // The half-pixel inset puts the one-pixel border on pixel centres, so it isn't smeared over
    // two rows.
    frame.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(frame, fill);
    painter.setPen(QPen(QColor(51, 65, 85, 140), 1));
    painter.drawPath(frame);
    // The clip stays set on return, so whatever the caller paints next is cut at the rounded
    // corners.
    painter.setClipPath(frame);
}

} // namespace

ApproachVectorPlate::ApproachVectorPlate(std::vector<BriefingLeg> approachLegs, std::vector<BriefingLeg> missedLegs,
                                         std::optional<RunwayBriefingInfo> runway, QWidget* parent)
    : QWidget(parent), m_approach(std::move(approachLegs)), m_missed(std::move(missedLegs)), m_runway(std::move(runway))
{
    setObjectName(QStringLiteral("approach_vector_plate"));
    // Without legs m_pointCount stays 0, so hasPlanView() is false and showing the parent does not
    // bring the hidden panel back.
    if (m_approach.empty() && m_missed.empty()) {
        setFixedHeight(0);
        hide();
        return;
    }
    setFixedHeight(kHeight);
    // Counted once, as the legs never change afterwards. Only legs with a position count, so three
    // legs with one position still give no plan view.
    m_pointCount = int(ApproachVectorPlatePainter::buildPoints(m_approach, m_missed).size());
    if (hasPlanView()) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Tap to zoom"));
    }
}

void ApproachVectorPlate::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintVectorFrame(painter, rect(), QColor(30, 41, 59, 90));
    if (!hasPlanView()) {
        painter.setPen(QColor::fromRgba(0xFF94A3B8));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No plan-view data"));
        return;
    }
    ApproachVectorPlatePainter plan(ApproachVectorPlatePainter::buildPoints(m_approach, m_missed), m_runway);
    plan.paint(painter, size());
    // The hint at the bottom right.
    QFont font;
    font.setPixelSize(10);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QString hint = QStringLiteral("Tap to zoom");
    const double tw = metrics.horizontalAdvance(hint);
    // The box ends 8 pixels from the right and bottom edges; the 14-pixel icon sits left of it
    // with a 2-pixel gap.
    const QRectF text(width() - 8 - tw, height() - 8 - metrics.height(), tw, metrics.height());
    painter.drawPixmap(QPointF(text.left() - 16, text.top() + (metrics.height() - 14) / 2),
                       MaterialIcons::icon(QStringLiteral("zoom_in"), QColor::fromRgba(0xFF94A3B8)).pixmap(14, 14));
    painter.setPen(QColor::fromRgba(0xFF94A3B8));
    painter.drawText(text, Qt::AlignCenter, hint);
}

void ApproachVectorPlate::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the panel opens nothing, so a press can be abandoned by dragging off it.
    if (event->button() == Qt::LeftButton && hasPlanView() && rect().contains(event->position().toPoint())) {
        showFullScreen();
    }
}

QWidget* ApproachVectorPlate::showFullScreen()
{
    QWidget* host = window();
    m_fullScreen = new ApproachVectorPlateFullScreen(m_approach, m_missed, m_runway, host);
    return m_fullScreen;
}

ApproachVectorPlateFullScreen::ApproachVectorPlateFullScreen(std::vector<BriefingLeg> approachLegs, std::vector<BriefingLeg> missedLegs,
                                                             std::optional<RunwayBriefingInfo> runway, QWidget* host)
    : QWidget(host), m_approach(std::move(approachLegs)), m_missed(std::move(missedLegs)), m_runway(std::move(runway))
{
    setObjectName(QStringLiteral("approach_vector_plate_full_screen"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("approach_vector_plate_close"));
    close->setFixedSize(36, 36);
    close->setIcon(MaterialIcons::icon(QStringLiteral("close"), QColor::fromRgba(0xFFF1F5F9)));
    close->setIconSize(QSize(20, 20));
    close->setToolTip(QStringLiteral("Close"));
    close->setStyleSheet(QStringLiteral("QToolButton { background: rgba(15, 23, 42, 220); border: 1px solid #334155; border-radius: 18px; }"));
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    // Must be set before show(), because resizeEvent() moves this button.
    m_close = close;
    if (host) {
        // The overlay is a child with no layout, so it follows the host's size only through
        // eventFilter().
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    show();
    raise();
    setFocus();
}

QRectF ApproachVectorPlateFullScreen::panelRect() const
{
    return QRectF(rect()).adjusted(8, 8, -8, -8);
}

// Keeps the magnified drawing covering the panel: an 800-pixel-wide panel at zoom 2 allows a
// horizontal pan from -800 to 0, and at zoom 1 the pan is pinned to 0.
void ApproachVectorPlateFullScreen::clampPan()
{
    const QRectF panel = panelRect();
    const double slackX = panel.width() * (m_zoom - 1);
    const double slackY = panel.height() * (m_zoom - 1);
    m_pan.setX(std::clamp(m_pan.x(), -slackX, 0.0));
    m_pan.setY(std::clamp(m_pan.y(), -slackY, 0.0));
}

void ApproachVectorPlateFullScreen::zoomAbout(double zoom, QPointF anchor)
{
    const QRectF panel = panelRect();
    const QPointF local = anchor - panel.topLeft();
    // The drawing point under the anchor, in unscaled coordinates. With no pan at zoom 1, an
    // anchor 100 pixels in gives 100; zooming to 2 then sets the pan to 100 - 200 = -100, which
    // keeps that point in place unless clampPan() has to shift it.
    const QPointF under = (local - m_pan) / m_zoom;
    m_zoom = std::clamp(zoom, 1.0, kMaxZoom);
    m_pan = local - under * m_zoom;
    clampPan();
    update();
}

void ApproachVectorPlateFullScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(2, 6, 23, 200));
    const QRectF panel = panelRect();
    paintVectorFrame(painter, panel, QColor::fromRgba(0xFF0F172A));
    // Translating before scaling keeps the pan in widget pixels, as zoomAbout() assumes. The clip
    // was set earlier and stays fixed to the panel.
    painter.translate(panel.topLeft() + m_pan);
    painter.scale(m_zoom, m_zoom);
    ApproachVectorPlatePainter plan(ApproachVectorPlatePainter::buildPoints(m_approach, m_missed), m_runway);
    plan.paint(painter, panel.size());
}

void ApproachVectorPlateFullScreen::resizeEvent(QResizeEvent*)
{
    m_close->move(int(panelRect().left()) + 12, int(panelRect().top()) + 12);
    // The pan limits depend on the panel's size, so a smaller panel can put the old offset out of
    // range.
    clampPan();
}

void ApproachVectorPlateFullScreen::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragFrom = event->position();
    }
}

void ApproachVectorPlateFullScreen::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragFrom) {
        m_pan += event->position() - *m_dragFrom;
        // Moving the start point along makes each event add only its own step, so a drag held at a
        // limit responds as soon as it reverses.
        m_dragFrom = event->position();
        clampPan();
        update();
    }
}

void ApproachVectorPlateFullScreen::mouseReleaseEvent(QMouseEvent*)
{
    m_dragFrom.reset();
}

void ApproachVectorPlateFullScreen::wheelEvent(QWheelEvent* event)
{
    // One wheel notch is 120 units, hence a factor of 1.25; a notch back divides by the same
    // factor, and half a notch gives about 1.118.
    zoomAbout(m_zoom * std::pow(1.25, event->angleDelta().y() / 120.0), event->position());
}

void ApproachVectorPlateFullScreen::keyPressEvent(QKeyEvent* event)
{
    const QPointF centre = panelRect().center();
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomAbout(m_zoom * 1.5, centre);
        return;
    case Qt::Key_Minus:
        zoomAbout(m_zoom / 1.5, centre);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool ApproachVectorPlateFullScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // This triggers resizeEvent(), which moves the button and limits the pan again.
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qm
