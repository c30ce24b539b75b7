#pragma once

#include <QtGlobal>

namespace qm {

// Moves a helper process of this program between the system's idle priority and its normal one;
// false where the system does not allow it (an unprivileged Linux process may lower a priority
// but not raise it again), the process then keeping the one it had.
bool setHelperIdlePriority(qint64 processId, bool idle);

} // namespace qm
