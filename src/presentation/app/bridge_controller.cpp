#include "presentation/app/bridge_controller.h"

namespace qm {

void BridgeController::arm()
{
    if (m_armed) {
        return;
    }
    m_armed = true;
    if (m_onChanged) {
        m_onChanged();
    }
}

void BridgeController::invalidate()
{
    if (!m_armed) {
        return;
    }
    m_armed = false;
    if (m_onChanged) {
        m_onChanged();
    }
}

} // namespace qm
