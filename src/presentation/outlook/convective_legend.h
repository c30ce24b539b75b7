#pragma once

#include <QWidget>

namespace qm {

// The convective risk legend over the map: "CONVECTIVE RISK" and one line per level above none,
// a swatch of the level's colour and its code (TSTM, MRGL, SLGT, ENH, MDT, HIGH).
class ConvectiveLegend : public QWidget {
public:
    explicit ConvectiveLegend(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qm
