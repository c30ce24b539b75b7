#include "presentation/weight_balance/wb_envelope_chart.h"

#include "presentation/common/app_theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qm {

WBEnvelopeChart::WBEnvelopeChart(int height, QWidget* parent) : QWidget(parent), m_shortNotice(new QLabel(this))
{
    setObjectName(QStringLiteral("wb_envelope_chart"));
    setFixedHeight(height);
    setMinimumWidth(160);
    m_painter.labelColor = QColor::fromRgb(AppTheme::body);
    auto* column = new QVBoxLayout(this);
    m_shortNotice->setObjectName(QStringLiteral("wb_envelope_short_notice"));
    m_shortNotice->setText(QStringLiteral("Add at least 3 envelope points to display chart"));
    m_shortNotice->setAlignment(Qt::AlignCenter);
    m_shortNotice->setWordWrap(true);
    m_shortNotice->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
    column->addWidget(m_shortNotice);
    m_shortNotice->setVisible(true);
}

void WBEnvelopeChart::setEnvelope(std::vector<CGEnvelopePoint> envelope)
{
    m_painter.envelope = std::move(envelope);
    m_shortNotice->setVisible(m_painter.envelope.size() < 3);
    update();
}

void WBEnvelopeChart::setLoadedPoint(std::optional<double> cg, std::optional<double> weight, bool isWithinEnvelope)
{
    m_painter.currentCg = cg;
    m_painter.currentWeight = weight;
    m_painter.isWithinEnvelope = isWithinEnvelope;
    update();
}

void WBEnvelopeChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_painter.paint(painter, size());
}

} // namespace qm
