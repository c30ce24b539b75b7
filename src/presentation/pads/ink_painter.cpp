#include "presentation/pads/ink_painter.h"

#include "presentation/pads/pad_fill_layout.h"

#include <QPainter>
#include <QPainterPath>

namespace qm {

InkPainter::InkPainter(const std::vector<InkStroke>& strokes, const std::optional<InkStroke>& inProgress, PadTemplate padTemplate,
                       const std::vector<PadFill>& fills)
    : m_strokes(&strokes), m_inProgress(&inProgress), m_template(padTemplate), m_fills(&fills)
{
}

void InkPainter::paintFills(QPainter& painter, QSizeF canvas, PadTemplate padTemplate, const std::vector<PadFill>& fills)
{
    for (const PadFill& fill : fills) {
        if (const std::optional<PadFillLayout> laid = padFillLayout(padTemplate, fill, canvas)) {
            laid->draw(painter);
        }
    }
}

void InkPainter::paintStroke(QPainter& painter, QSizeF canvas, const InkStroke& stroke)
{
    if (stroke.points.empty()) {
        return;
    }
    QPen pen(QColor::fromRgba(InkStroke::paletteArgb(stroke.colour)), stroke.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const auto at = [&canvas](const InkPoint& p) { return QPointF(p.x * canvas.width(), p.y * canvas.height()); };
    if (stroke.points.size() == 1) {
        painter.drawPoint(at(stroke.points.front()));
        return;
    }
    QPainterPath path(at(stroke.points.front()));
    for (std::size_t i = 1; i < stroke.points.size(); ++i) {
        path.lineTo(at(stroke.points[i]));
    }
    painter.drawPath(path);
}

void InkPainter::paint(QPainter& painter, QSizeF canvas) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintFills(painter, canvas, m_template, *m_fills);
    for (const InkStroke& stroke : *m_strokes) {
        paintStroke(painter, canvas, stroke);
    }
    if (*m_inProgress) {
        paintStroke(painter, canvas, **m_inProgress);
    }
    painter.restore();
}

} // namespace qm
