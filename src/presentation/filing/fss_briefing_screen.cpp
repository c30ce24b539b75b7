#include "presentation/filing/fss_briefing_screen.h"

#include "presentation/filing/fss_briefing_parts.h"
#include "presentation/filing/fss_briefing_view.h"
#include "presentation/filing/fss_two_pane_body.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace qm {

QString FssBriefingScreen::title(const IcaoFlightPlan& plan)
{
    return QStringLiteral("Flight Service Briefing ") + plan.departure + QStringLiteral(" → ") + plan.destination;
}

FssBriefingScreen::FssBriefingScreen(IcaoFlightPlan plan, FssBriefingCubit& cubit, FilingServices services, QWidget* parent)
    : QWidget(parent), m_plan(std::move(plan)), m_cubit(&cubit), m_services(std::move(services))
{
    setObjectName(QStringLiteral("key_fss_screen"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&cubit, &BlocBase::stateChanged, this, [this] { render(); });
    render();
}

void FssBriefingScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool twoPane = width() >= kTwoPaneWidth;
    const int rail = width() >= kWideRailWidth ? 320 : 240;
    if (m_cubit && m_cubit->state().phase == FssBriefingPhase::loaded && (twoPane != m_twoPane || (twoPane && rail != m_railWidth))) {
        render();
    }
}

void FssBriefingScreen::render()
{
    if (!m_cubit) {
        return;
    }
    const FssBriefingState& state = m_cubit->state();
    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->hide();
        if (m_body != m_twoPaneBody) { // the two-pane body is kept across states
            m_body->deleteLater();
        }
        m_body = nullptr;
    }
    m_twoPane = false;
    switch (state.phase) {
    case FssBriefingPhase::loading:
        m_body = FssBriefingParts::loadingView();
        break;
    case FssBriefingPhase::error:
        m_body = FssBriefingParts::errorView(state.errorMessage, m_cubit, m_plan);
        break;
    case FssBriefingPhase::loaded:
        if (width() >= kTwoPaneWidth) {
            m_twoPane = true;
            m_railWidth = width() >= kWideRailWidth ? 320 : 240;
            if (!m_twoPaneBody) {
                m_twoPaneBody = new FssTwoPaneBody(m_plan, m_services, this);
            }
            m_twoPaneBody->setState(state, m_railWidth);
            m_twoPaneBody->show();
            m_body = m_twoPaneBody;
        } else {
            m_body = new FssBriefingView(state, m_plan, m_services, true);
        }
        break;
    }
    m_layout->addWidget(m_body, 1);
}

} // namespace qm
