#pragma once

#include <QWidget>

namespace qm {

// The convective legend on a narrow window: a pill of six colour swatches (TSTM to HIGH), each
// with its level's name as a tooltip.
class ConvectiveLegendCompact : public QWidget {
public:
    explicit ConvectiveLegendCompact(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qm
