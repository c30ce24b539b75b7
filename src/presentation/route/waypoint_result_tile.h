#pragma once

#include "domain/aviation/waypoint_search_result.h"

#include <QString>
#include <QWidget>

namespace qm {

// One search hit as a card: the kind mark on its tinted tile, the identifier (bold monospace)
// over the name (one line, cut with an ellipsis), and at the right up to two short lines (a
// distance over a subtitle). A click, Enter or Space taps it. Its key is "waypoint_result_" +
// kind + "_" + identifier unless the owner names it otherwise.
class WaypointResultTile : public QWidget {
    Q_OBJECT
public:
    WaypointResultTile(WaypointSearchResult result, QString trailingTop, QString trailingBottom, QWidget* parent = nullptr);

    const WaypointSearchResult& result() const { return m_result; }
    const QString& trailingTop() const { return m_trailingTop; }
    const QString& trailingBottom() const { return m_trailingBottom; }

    QSize sizeHint() const override { return {320, 60}; }
    QSize minimumSizeHint() const override { return {160, 60}; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    WaypointSearchResult m_result;
    QString m_trailingTop;
    QString m_trailingBottom;
    bool m_hover = false;
    bool m_pressed = false;
};

} // namespace qm
