#include "data/adsb/gdl90_decoder.h"
#include "support/gdl90_recording.h"

#include <benchmark/benchmark.h>

namespace qm {

namespace {

// A minute of a busy receiver: 60 targets, so 63 frames a second in 1 to 8 frames a datagram.
const bench::Gdl90Recording& recording()
{
    static const auto rec = bench::makeGdl90Recording(60, 60, 1);
    return rec;
}

} // namespace

// Frames decoded per second from the recorded-style mix of heartbeat, ownship and traffic.
static void BM_Gdl90DecodeRecording(benchmark::State& state)
{
    const auto& rec = recording();
    Gdl90Decoder decoder(Clock::system());
    std::vector<Gdl90Message> out;
    std::size_t messages = 0;
    for (auto _ : state) {
        for (const QByteArray& datagram : rec.datagrams) {
            out.clear();
            decoder.decodeInto(datagram, out);
            messages += out.size();
        }
    }
    benchmark::DoNotOptimize(messages);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rec.frames));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rec.bytes));
    state.counters["frames"] = static_cast<double>(rec.frames);
}
BENCHMARK(BM_Gdl90DecodeRecording)->Unit(benchmark::kMillisecond);

// The same through the allocating decode(), as the receiver service calls it.
static void BM_Gdl90DecodeRecordingPerDatagramVector(benchmark::State& state)
{
    const auto& rec = recording();
    Gdl90Decoder decoder(Clock::system());
    std::size_t messages = 0;
    for (auto _ : state) {
        for (const QByteArray& datagram : rec.datagrams) {
            messages += decoder.decode(datagram).size();
        }
    }
    benchmark::DoNotOptimize(messages);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * rec.frames));
}
BENCHMARK(BM_Gdl90DecodeRecordingPerDatagramVector)->Unit(benchmark::kMillisecond);

// Damaged and noisy input at full speed: millions of mutated frames over the run, a longer
// version of the seeded fuzz test, built optimised.
static void BM_Gdl90DecodeMutated(benchmark::State& state)
{
    static const auto mutated = bench::mutateGdl90Recording(bench::makeGdl90Recording(600, 60, 2), 3);
    Gdl90Decoder decoder(Clock::system());
    std::vector<Gdl90Message> out;
    for (auto _ : state) {
        for (const QByteArray& datagram : mutated.datagrams) {
            out.clear();
            decoder.decodeInto(datagram, out);
            if (decoder.pendingBytes() > Gdl90Decoder::kMaxFrameBytes) {
                state.SkipWithError("reassembly buffer over its bound");
                return;
            }
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * mutated.frames));
    state.counters["badChecksum"] = static_cast<double>(decoder.counters().badChecksum);
}
BENCHMARK(BM_Gdl90DecodeMutated)->Unit(benchmark::kMillisecond);

} // namespace qm
