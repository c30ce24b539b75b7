#pragma once

#include "domain/procedures/approach_briefing.h"

#include <QWidget>

namespace qm {

// The briefing's vertical profile panel, 200 pixels high: nothing without approach legs, "No
// profile data" when no leg has a position and an altitude, else the profile painter.
class ApproachProfileChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 200;

    explicit ApproachProfileChart(ApproachBriefing briefing, QWidget* parent = nullptr);

    bool hasProfile() const { return m_hasProfile; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ApproachBriefing m_briefing;
    bool m_hasProfile = false;
};

} // namespace qm
