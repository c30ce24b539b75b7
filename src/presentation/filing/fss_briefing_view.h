#pragma once

#include "presentation/filing/filing_services.h"
#include "presentation/filing/fss_briefing_cubit.h"

#include <QWidget>

class QScrollArea;

namespace qm {

// The single-column flight-service briefing: the digest fixed on top, then the status line or the
// saved-briefing banner, the graphical briefing tile and each group's filled sections.
class FssBriefingView : public QWidget {
    Q_OBJECT
public:
    // ownScroll: the list scrolls inside the view (a page); otherwise the enclosing sheet scrolls.
    FssBriefingView(const FssBriefingState& state, IcaoFlightPlan plan, FilingServices services, bool ownScroll, QWidget* parent = nullptr);

    // The line above the list: the retrieval time, "Saved briefing · … · refreshing…", or the
    // banner text after a failed refresh.
    static QString statusText(const FssBriefingState& state);
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    QScrollArea* m_scroll = nullptr;
};

} // namespace qm
