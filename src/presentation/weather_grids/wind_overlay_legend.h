#pragma once

#include <QStringList>
#include <QWidget>

namespace qm {

// The wind-speed legend ("key_overlay_legend_wind"): seven equal colour blocks of the scale, the
// stop speeds under them from the left edge to the right, and the unit "kt".
class WindOverlayLegend : public QWidget {
public:
    explicit WindOverlayLegend(QWidget* parent = nullptr);

    QStringList labels() const;
    QString unit() const { return QStringLiteral("kt"); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {60, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qm
