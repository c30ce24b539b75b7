#pragma once

#include <functional>

namespace qm {

// The offline bridge: while armed, the gate keeps the main app on the cached identity as the
// authentication client re-establishes its session. Arming and invalidating announce a change;
// clearing does not (it happens while the gate is deciding already).
class BridgeController {
public:
    explicit BridgeController(std::function<void()> onChanged) : m_onChanged(std::move(onChanged)) {}

    void arm();
    void clear() { m_armed = false; }
    void invalidate();
    bool armed() const { return m_armed; }

private:
    std::function<void()> m_onChanged;
    bool m_armed = false;
};

} // namespace qm
