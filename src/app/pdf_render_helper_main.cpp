// The plate renderer's helper program: draws page bands for PdfRenderWorkers, one request at a
// time from standard input, each answer on standard output. It has no window and reads no
// settings; it ends when its input does.
#include "data/plates/pdf_render_helper.h"
#include "data/plates/pdf_render_workers.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
#ifdef Q_OS_LINUX
#include <csignal>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// A helper drawing plates the pilot has not opened yet takes only the time nothing else wants:
// the viewer's helpers and the UI go first without waiting for its band to end.
void lowerPriority()
{
#ifdef Q_OS_LINUX
    const sched_param none{};
    if (sched_setscheduler(0, SCHED_IDLE, &none) != 0) {
        setpriority(PRIO_PROCESS, 0, 19);
    }
#endif
#ifdef Q_OS_WIN
    SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS);
#endif
}

} // namespace

int main(int argc, char* argv[])
{
#ifdef Q_OS_LINUX
    // A helper busy with a band ends with the program too, not only at its next read.
    const pid_t program = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != program) {
        return 0;
    }
#endif
#ifdef Q_OS_WIN
    // The frames are binary: no line-end translation on the pipes.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == qm::PdfRenderWorkers::kBackgroundArgument) {
        lowerPriority();
    }
    QCoreApplication application(argc, argv);
    QFile in;
    QFile out;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly)) {
        return 1;
    }
    return qm::PdfRenderHelper::serve(in, out);
}
