#pragma once

namespace qm {

// Keeps the display on while enabled. Enabling twice or releasing twice is harmless; neither
// call waits for the system.
class WakeLock {
public:
    virtual ~WakeLock() = default;
    virtual void enable() = 0;
    virtual void release() = 0;
    virtual bool isEnabled() const = 0;
};

} // namespace qm
