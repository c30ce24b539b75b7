#pragma once

#include "presentation/filing/filing_services.h"
#include "presentation/filing/fss_briefing_cubit.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace qm {

class FssTwoPaneBody;

// The flight-service briefing as a page (windows 600 wide and more): a spinner, the error view,
// or the briefing: one column below 840 of width, two panes from there (a 320 rail from 1024).
class FssBriefingScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTwoPaneWidth = 840;
    static constexpr int kWideRailWidth = 1024;

    FssBriefingScreen(IcaoFlightPlan plan, FssBriefingCubit& cubit, FilingServices services, QWidget* parent = nullptr);

    static QString title(const IcaoFlightPlan& plan);
    bool isTwoPane() const { return m_twoPane; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();

    IcaoFlightPlan m_plan;
    QPointer<FssBriefingCubit> m_cubit;
    FilingServices m_services;
    QVBoxLayout* m_layout;
    QWidget* m_body = nullptr;
    // Kept across states so that the chosen section survives a fresh briefing.
    FssTwoPaneBody* m_twoPaneBody = nullptr;
    bool m_twoPane = false;
    int m_railWidth = 0;
};

} // namespace qm
