#include "presentation/outlook/convective_legend.h"

#include "domain/common/enum_names.h"
#include "presentation/outlook/convective_swatch.h"
#include "presentation/weather/weather_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qm {

ConvectiveLegend::ConvectiveLegend(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("convective_legend"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 10, 6);
    column->setSpacing(3);
    auto* title = new QLabel(QStringLiteral("CONVECTIVE RISK"), this);
    title->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 9px; font-weight: 700; letter-spacing: 0.5px; background: transparent;"));
    column->addWidget(title);
    for (ConvectiveRisk risk : enumValues<ConvectiveRisk>()) {
        if (risk == ConvectiveRisk::none) {
            continue;
        }
        auto* line = new QWidget(this);
        line->setObjectName(QStringLiteral("convective_legend_") + storedText(risk));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new ConvectiveSwatch(convectiveRiskColor(risk), QSize(16, 12), line));
        auto* code = new QLabel(storedText(risk), line);
        code->setStyleSheet(QStringLiteral("color: #E2E8F0; font-size: 11px; font-weight: 600; background: transparent;"));
        row->addWidget(code);
        row->addStretch(1);
        column->addWidget(line);
    }
    setFixedSize(sizeHint());
}

void ConvectiveLegend::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(51, 65, 85, 160), 1));
    p.setBrush(QColor(15, 23, 42, 220));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace qm
