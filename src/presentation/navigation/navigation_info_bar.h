#pragma once

#include "presentation/navigation/info_box_figures.h"

#include <QWidget>

namespace qm {

// The strip of flight figures over the map: labels over monospaced values separated by thin
// dividers, a magenta border while a route is followed, or a green "Arrived at Destination"
// banner. Also the preview of the info-box settings.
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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double metricWidth(const InfoBarMetric& metric) const;

    InfoBarContent m_content;
};

} // namespace qm
