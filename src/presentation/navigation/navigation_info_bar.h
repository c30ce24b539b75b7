#pragma once

#include "presentation/navigation/info_box_figures.h"

#include <QWidget>

namespace qm {

// The strip of flight figures over the map: labels over monospaced values separated by thin
// dividers, wrapped onto more rows when the window is narrow, a magenta border while a route is
// followed, and a green "Arrived at Destination" banner above the figures on arrival. Also the
// preview of the info-box settings.
class NavigationInfoBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;
    static constexpr int kMetricMaxWidth = 140;

    explicit NavigationInfoBar(QWidget* parent = nullptr);

    void setContent(const InfoBarContent& content);
    const InfoBarContent& content() const { return m_content; }
    // What the bar shows, for tests: "HDG 005°", …, or the arrival text.
    QStringList shownTexts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    // One row of kHeight per row of figures, and one for the arrival banner.
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double metricWidth(const InfoBarMetric& metric) const;
    double cellWidth() const;
    int metricRows(int width) const;

    InfoBarContent m_content;
};

} // namespace qm
