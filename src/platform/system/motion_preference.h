#pragma once

namespace qm {

// Whether the pilot asked the system for fewer animations: on Windows, "Animation effects" (the
// client-area animation setting) switched off. Other systems give no such setting to Qt here,
// so they answer false.
bool systemPrefersReducedMotion();

} // namespace qm
