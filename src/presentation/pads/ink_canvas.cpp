#include "presentation/pads/ink_canvas.h"

#include "presentation/pads/ink_painter.h"
#include "presentation/pads/pad_template_painter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTabletEvent>
#include <QTouchEvent>

#include <algorithm>

namespace qm {

InkCanvas::InkCanvas(PadTemplate padTemplate, QWidget* parent) : QWidget(parent), m_template(padTemplate)
{
    setObjectName(QStringLiteral("key_pad_canvas"));
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_AcceptTouchEvents, true);
    setMouseTracking(false);
    setCursor(Qt::CrossCursor);
    setMinimumSize(120, 120);
}

void InkCanvas::setInk(const std::vector<InkStroke>* strokes, const std::vector<PadFill>* fills)
{
    m_strokes = strokes;
    m_fills = fills;
    inkChanged();
}

void InkCanvas::setInkWithStrokeAdded(const std::vector<InkStroke>* strokes, const std::vector<PadFill>* fills)
{
    m_strokes = strokes;
    m_fills = fills;
    if (m_inkDirty || m_ink.isNull() || !strokes || strokes->empty() || strokes->back().points.empty()) {
        inkChanged();
        return;
    }
    const InkStroke& added = strokes->back();
    QPainter painter(&m_ink);
    painter.setRenderHint(QPainter::Antialiasing, true);
    InkPainter::paintStroke(painter, QSizeF(size()), added);
    painter.end();
    double left = added.points.front().x, right = left, top = added.points.front().y, bottom = top;
    for (const InkPoint& p : added.points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const double pad = added.width + 2.0;
    update(QRectF(QPointF(left * width(), top * height()), QPointF(right * width(), bottom * height()))
               .adjusted(-pad, -pad, pad, pad)
               .toAlignedRect());
}

void InkCanvas::inkChanged()
{
    m_inkDirty = true;
    update();
}

QRect InkCanvas::strokeTailRect(const InkStroke& stroke) const
{
    if (stroke.points.empty()) {
        return {};
    }
    const std::size_t n = stroke.points.size();
    const InkPoint& a = stroke.points[n >= 2 ? n - 2 : 0];
    const InkPoint& b = stroke.points[n - 1];
    const QPointF pa(a.x * width(), a.y * height());
    const QPointF pb(b.x * width(), b.y * height());
    const double pad = stroke.width + 2.0;
    return QRectF(pa, pb).normalized().adjusted(-pad, -pad, pad, pad).toAlignedRect();
}

void InkCanvas::setInProgress(const std::optional<InkStroke>& stroke)
{
    const bool grew = stroke && m_inProgress && stroke->points.size() == m_inProgress->points.size() + 1;
    m_inProgress = stroke;
    if (grew) {
        // Only the newest segment changed.
        update(strokeTailRect(*stroke));
    } else {
        update();
    }
}

InkPoint InkCanvas::normalise(QPointF position) const
{
    const double w = std::max(1, width());
    const double h = std::max(1, height());
    return {std::clamp(position.x() / w, 0.0, 1.0), std::clamp(position.y() / h, 0.0, 1.0)};
}

void InkCanvas::rebuildForm()
{
    const qreal ratio = devicePixelRatioF();
    m_form = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    m_form.setDevicePixelRatio(ratio);
    m_form.fill(QColor::fromRgba(background));
    QPainter painter(&m_form);
    PadTemplatePainter(m_template).paint(painter, QSizeF(size()));
}

void InkCanvas::rebuildInk()
{
    const qreal ratio = devicePixelRatioF();
    if (m_ink.size() != size() * ratio) {
        m_ink = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        m_ink.setDevicePixelRatio(ratio);
    }
    m_ink.fill(Qt::transparent);
    QPainter painter(&m_ink);
    static const std::vector<InkStroke> noStrokes;
    static const std::vector<PadFill> noFills;
    static const std::optional<InkStroke> none;
    InkPainter(m_strokes ? *m_strokes : noStrokes, none, m_template, m_fills ? *m_fills : noFills).paint(painter, QSizeF(size()));
    m_inkDirty = false;
}

void InkCanvas::paintEvent(QPaintEvent* event)
{
    if (m_form.isNull() || m_form.size() != size() * devicePixelRatioF()) {
        rebuildForm();
        m_inkDirty = true;
    }
    if (m_inkDirty) {
        rebuildInk();
    }
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.drawImage(dirty, m_form, QRectF(QPointF(dirty.topLeft()) * devicePixelRatioF(), QSizeF(dirty.size()) * devicePixelRatioF()));
    painter.drawImage(dirty, m_ink, QRectF(QPointF(dirty.topLeft()) * devicePixelRatioF(), QSizeF(dirty.size()) * devicePixelRatioF()));
    if (m_inProgress) {
        painter.setClipRect(dirty);
        painter.setRenderHint(QPainter::Antialiasing, true);
        InkPainter::paintStroke(painter, QSizeF(size()), *m_inProgress);
    }
}

void InkCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Q_EMIT resized(QSizeF(size()));
}

void InkCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_pointerActive = true;
    Q_EMIT pointerDown(normalise(event->position()));
}

void InkCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pointerActive && (event->buttons() & Qt::LeftButton)) {
        Q_EMIT pointerMoved(normalise(event->position()));
    }
}

void InkCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pointerActive) {
        m_pointerActive = false;
        Q_EMIT pointerUp();
    }
}

void InkCanvas::tabletEvent(QTabletEvent* event)
{
    // Accepted, so Qt makes no mouse events of the pen's and the stroke is recorded once.
    event->accept();
    switch (event->type()) {
    case QEvent::TabletPress:
        m_pointerActive = true;
        Q_EMIT pointerDown(normalise(event->position()));
        break;
    case QEvent::TabletMove:
        if (m_pointerActive) {
            Q_EMIT pointerMoved(normalise(event->position()));
        }
        break;
    case QEvent::TabletRelease:
        if (m_pointerActive) {
            m_pointerActive = false;
            Q_EMIT pointerUp();
        }
        break;
    default:
        break;
    }
}

bool InkCanvas::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* touch = static_cast<QTouchEvent*>(event);
        event->accept();
        if (touch->points().isEmpty()) {
            if (event->type() == QEvent::TouchCancel && m_pointerActive) {
                m_pointerActive = false;
                Q_EMIT pointerUp();
            }
            return true;
        }
        const QPointF position = touch->points().first().position();
        if (event->type() == QEvent::TouchBegin) {
            m_pointerActive = true;
            Q_EMIT pointerDown(normalise(position));
        } else if (event->type() == QEvent::TouchUpdate) {
            if (m_pointerActive) {
                Q_EMIT pointerMoved(normalise(position));
            }
        } else if (m_pointerActive) {
            m_pointerActive = false;
            Q_EMIT pointerUp();
        }
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

} // namespace qm
