#include "data/plates/helper_priority.h"

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif
#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/resource.h>
#endif

namespace qm {

bool setHelperIdlePriority(qint64 processId, bool idle)
{
    if (processId <= 0) {
        return false;
    }
#if defined(Q_OS_LINUX)
    const sched_param none{};
    if (sched_setscheduler(pid_t(processId), idle ? SCHED_IDLE : SCHED_OTHER, &none) != 0) {
        return false;
    }
    // A helper that could not take the idle policy lowered its nice value instead.
    return idle || setpriority(PRIO_PROCESS, id_t(processId), 0) == 0 || getpriority(PRIO_PROCESS, id_t(processId)) == 0;
#elif defined(Q_OS_WIN)
    HANDLE process = OpenProcess(PROCESS_SET_INFORMATION, FALSE, DWORD(processId));
    if (!process) {
        return false;
    }
    const bool set = SetPriorityClass(process, idle ? IDLE_PRIORITY_CLASS : NORMAL_PRIORITY_CLASS) != 0;
    CloseHandle(process);
    return set;
#else
    Q_UNUSED(idle);
    return false;
#endif
}

} // namespace qm
