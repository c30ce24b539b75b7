#pragma once

#include <functional>

namespace qm {

// Runs fn(0) .. fn(count - 1) at once and returns when all have returned: for drawing one frame
// in horizontal bands, each written by one call. The calls share a small set of threads kept for
// the life of the process (a frame every 16 ms should not start threads) with the calling
// thread, which takes its share too, so a busy or single-core machine still finishes, in turn.
// fn must not touch what another band writes.
void runInBands(int count, const std::function<void(int band)>& fn);

// How many threads runInBands draws on at once, the calling one included: one per core, up to 8.
// More bands than threads let the faster ones take up the slack of bands with more to draw.
int bandThreads();

} // namespace qm
