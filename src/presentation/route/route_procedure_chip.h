#pragma once

#include "core/utils/clock.h"

#include <QWidget>

#include <optional>

namespace qm {

// A run of route points from one procedure, in magenta: a route mark, the procedure identifier and,
// folded, "· " and the number of points. A tap folds or unfolds it; a long press or right click asks
// for its options (clear the procedure).
class RouteProcedureChip : public QWidget {
    Q_OBJECT
public:
    RouteProcedureChip(QString procedureId, int count, bool expanded, Clock& clock, QWidget* parent = nullptr);
    ~RouteProcedureChip() override;

    // "KOLOE2 · 3" folded, "KOLOE2" unfolded.
    QString text() const;
    bool isExpanded() const { return m_expanded; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void toggled(const QString& procedureId);
    void optionsRequested(const QString& procedureId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_procedureId;
    int m_count;
    bool m_expanded;
    Clock& m_clock;
    bool m_pressed = false;
    bool m_longPressFired = false;
    std::optional<Clock::TimerId> m_longPress;
};

} // namespace qm
