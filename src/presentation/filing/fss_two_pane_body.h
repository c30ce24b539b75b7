#pragma once

#include "presentation/filing/filing_services.h"
#include "presentation/filing/fss_briefing_cubit.h"

#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace qm {

// The wide page's master–detail view: a rail with the digest, the graphical briefing tile and one
// row per filled section; the detail pane lists every item of the chosen section. The choice
// stays across new briefings while its section still has items.
class FssTwoPaneBody : public QWidget {
    Q_OBJECT
public:
    FssTwoPaneBody(IcaoFlightPlan plan, FilingServices services, QWidget* parent = nullptr);

    void setState(const FssBriefingState& state, int railWidth);
    void select(const QString& key);
    // The section shown on the right: the chosen one, else the first filled adverse section,
    // else the first filled one; none without filled sections.
    static const FssSection* selected(const FssBriefing& briefing, const std::optional<QString>& chosenKey);
    const std::optional<QString>& selectedKey() const { return m_selectedKey; }

private:
    void rebuild();

    IcaoFlightPlan m_plan;
    FilingServices m_services;
    FssBriefingState m_state;
    int m_railWidth = 320;
    std::optional<QString> m_selectedKey;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_outer;
};

} // namespace qm
