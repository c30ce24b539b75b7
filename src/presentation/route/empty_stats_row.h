#pragma once

#include <QWidget>

namespace qm {

// What the route panel shows in place of its figures while the route has fewer than two points:
// an add-location mark and "Add waypoints to see flight stats" in grey italics, centred, cut with
// an ellipsis when the panel is narrow.
class EmptyStatsRow : public QWidget {
    Q_OBJECT
public:
    static QString text() { return QStringLiteral("Add waypoints to see flight stats"); }

    explicit EmptyStatsRow(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {260, 32}; }
    QSize minimumSizeHint() const override { return {60, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qm
