#include "presentation/outlook/convective_legend_compact.h"

#include "domain/common/enum_names.h"
#include "presentation/weather/weather_colors.h"

#include <QHBoxLayout>
#include <QPainter>

namespace qm {
namespace {

class CompactRiskSwatch : public QWidget {
public:
    CompactRiskSwatch(QColor color, QWidget* parent) : QWidget(parent), m_color(color) { setFixedSize(14, 10); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor fill = m_color;
        fill.setAlphaF(0.6);
        p.fillRect(rect(), fill);
        p.setPen(QPen(m_color, 1));
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QColor m_color;
};

} // namespace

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
        auto* swatch = new CompactRiskSwatch(convectiveRiskColor(risk), this);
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
