#include "presentation/outlook/convective_legend_compact.h"

#include "domain/common/enum_names.h"
#include "presentation/outlook/convective_swatch.h"
#include "presentation/weather/weather_colors.h"

#include <QHBoxLayout>
#include <QPainter>

namespace qm {

ConvectiveLegendCompact::ConvectiveLegendCompact(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("convective_legend_compact"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(4);
    for (ConvectiveRisk risk : enumValues<ConvectiveRisk>()) {
        if (risk == ConvectiveRisk::none) {
            continue;
        }
        auto* swatch = new ConvectiveSwatch(convectiveRiskColor(risk), QSize(14, 10), this);
        swatch->setObjectName(QStringLiteral("convective_swatch_") + storedText(risk));
        swatch->setToolTip(enumLabel(risk));
        row->addWidget(swatch);
    }
    setFixedSize(sizeHint());
}

void ConvectiveLegendCompact::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(15, 23, 42, 220));
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}

} // namespace qm
