#pragma once

#include "presentation/weight_balance/wb_envelope_painter.h"

#include <QWidget>

class QLabel;

namespace qm {

// A CG envelope with an optional loaded point, `height` tall and as wide as its place. With
// fewer than 3 points it says how many are needed instead.
class WBEnvelopeChart : public QWidget {
    Q_OBJECT
public:
    WBEnvelopeChart(int height, QWidget* parent = nullptr);

    void setEnvelope(std::vector<CGEnvelopePoint> envelope);
    // No point without both values.
    void setLoadedPoint(std::optional<double> cg, std::optional<double> weight, bool isWithinEnvelope);

    const WBEnvelopePainter& painter() const { return m_painter; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WBEnvelopePainter m_painter;
    QLabel* m_shortNotice;
};

} // namespace qm
