#include "presentation/filing/fss_briefing_sheet.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/responsive.h"
#include "presentation/filing/fss_briefing_parts.h"
#include "presentation/filing/fss_briefing_screen.h"
#include "presentation/filing/fss_briefing_view.h"
#include "presentation/filing/fss_page_overlay.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace qm {

FssBriefingSheet::Opened FssBriefingSheet::open(QWidget* context, IcaoFlightPlan plan, FilingServices services)
{
    auto* cubit = new FssBriefingCubit(services.makeService(), FssBriefingCache(services.briefingFolder, *services.clock), *services.clock);
    // The request runs while the sheet opens.
    QCoro::Task<void> loading = cubit->load(plan);
    Q_UNUSED(loading);
    ModalOverlay* overlay = nullptr;
    if (Responsive::isCompact(context->window())) {
        AdaptiveSheet::Options options;
        options.initialChildSize = 0.9;
        options.maxChildSize = 0.95;
        overlay = AdaptiveSheet::open(
            context, [plan, cubit, services](AdaptiveSheet&) -> QWidget* { return new FssBriefingSheet(plan, *cubit, services); }, options);
    } else {
        overlay = FssPageOverlay::open(context, FssBriefingParts::titleRow(FssBriefingScreen::title(plan)),
                                       new FssBriefingScreen(plan, *cubit, services));
    }
    // The holder goes with the sheet or page.
    QObject::connect(overlay, &QObject::destroyed, cubit, [cubit] {
        cubit->close();
        cubit->deleteLater();
    });
    return {overlay, cubit};
}

QCoro::Task<void> FssBriefingSheet::show(QWidget* context, IcaoFlightPlan plan, FilingServices services)
{
    const Opened opened = open(context, std::move(plan), std::move(services));
    QPointer<FssBriefingCubit> cubit(opened.cubit);
    co_await opened.overlay->completion();
    if (cubit) {
        cubit->close();
    }
}

FssBriefingSheet::FssBriefingSheet(IcaoFlightPlan plan, FssBriefingCubit& cubit, FilingServices services, QWidget* parent)
    : QWidget(parent), m_plan(std::move(plan)), m_cubit(&cubit), m_services(std::move(services))
{
    setObjectName(QStringLiteral("key_fss_sheet"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto* header = new QWidget;
    auto* hv = new QVBoxLayout(header);
    hv->setContentsMargins(16, 4, 16, 8);
    hv->addWidget(FssBriefingParts::titleRow(FssBriefingScreen::title(m_plan)));
    m_layout->addWidget(header);
    auto* rule = new QFrame;
    rule->setFixedHeight(2);
    rule->setStyleSheet(QStringLiteral("background: #22D3EE;"));
    m_layout->addWidget(rule);
    connect(&cubit, &BlocBase::stateChanged, this, [this] { render(); });
    render();
}

void FssBriefingSheet::render()
{
    if (!m_cubit) {
        return;
    }
    const FssBriefingState& state = m_cubit->state();
    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    switch (state.phase) {
    case FssBriefingPhase::loading:
        m_body = FssBriefingParts::loadingView();
        break;
    case FssBriefingPhase::error:
        m_body = FssBriefingParts::errorView(state.errorMessage, m_cubit, m_plan);
        break;
    case FssBriefingPhase::loaded:
        // The list scrolls under the fixed digest, inside the sheet.
        m_body = new FssBriefingView(state, m_plan, m_services, true);
        break;
    }
    m_layout->addWidget(m_body, 1);
}

} // namespace qm
