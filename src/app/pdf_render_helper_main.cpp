// The plate renderer's helper program: draws page bands for PdfRenderWorkers, one request at a
// time from standard input, each answer on standard output. It has no window and reads no
// settings; it ends when its input does.
#include "data/plates/pdf_render_helper.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif
#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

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
    QCoreApplication application(argc, argv);
    QFile in;
    QFile out;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly)) {
        return 1;
    }
    return qm::PdfRenderHelper::serve(in, out);
}
