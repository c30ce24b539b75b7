#pragma once

#include <QtGlobal>

namespace qm {

// The PDF engine inside Qt PDF hands its allocator's emptied pages back to the kernel after
// nearly every path it draws (three releases a stroke on a plate), and takes them again, faulted
// in and zeroed, for the next path. On a plate of thousands of strokes that round trip is more
// than half the render. While keeping is on, such a release from Qt PDF's code is answered by
// zeroing the pages in place: the engine reads the same zeros the kernel would have given it and
// the pages stay resident (the engine's peak, a few megabytes). Any other caller, any other
// advice and any release larger than kMaxKeptBytes go to the kernel unchanged. Linux only;
// elsewhere nothing changes.
class PdfRendererMemory {
public:
    static constexpr qsizetype kMaxKeptBytes = 4 * 1024 * 1024;

    // Finds Qt PDF's code once; renders call it first. Whether releases can be kept here.
    static bool keepPagesResident();
    // Keeping is on unless turned off; off sends every release to the kernel (to compare renders).
    static void setKeeping(bool on);
    // Releases answered in place since the start.
    static quint64 keptReleases();
    // Tests: treat callers in [start, end) as Qt PDF's code; reset finds Qt PDF's code again.
    static void setEngineCodeForTesting(quintptr start, quintptr end);
    static void resetEngineCodeForTesting();
};

} // namespace qm
