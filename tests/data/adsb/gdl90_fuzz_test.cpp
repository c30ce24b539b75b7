// Seeded random and mutated receiver input: every byte of it may come from any host on the
// network, so none of it may crash, hang, grow memory or trip the sanitizers.
#include "data/adsb/fisb_nexrad_decoder.h"
#include "data/adsb/fisb_nexrad_store.h"
#include "data/adsb/fisb_service.h"
#include "data/adsb/gdl90_decoder.h"
#include "data/adsb/gdl90_framer.h"
#include "data/adsb/metar_parser.h"
#include "fisb_test_payloads.h"
#include "gdl90_test_reports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace qm {

using namespace test;

namespace {

// One engine feeds all the draws, so a seed fixes the input only together with the order of calls:
// adding, dropping or moving a draw changes everything generated after it. How a distribution maps
// engine output is left to the standard library, so a seed repeats a run only with the same one.
class Generator {
public:
    explicit Generator(std::uint64_t seed) : m_rng(seed) {}

    // Both ends are included, and low must not exceed high, so callers have to rule out empty
    // ranges such as the indexes of an empty array.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_rng); }
    char anyByte() { return static_cast<char>(between(0, 255)); }

    QByteArray randomBytes(int size)
    {
        QByteArray out(size, '\0');
        for (char& c : out) {
            c = anyByte();
        }
        return out;
    }

    RawReport report()
    {
        RawReport r;
        r.alertNibble = static_cast<std::uint8_t>(between(0, 15));
        r.addressType = static_cast<std::uint8_t>(between(0, 15));
        r.address = static_cast<std::uint32_t>(between(0, 0xFFFFFF));
        // Latitude and longitude codes span all 24 bits, so latitudes beyond the poles are
        // generated too; checkSane allows for them.
        r.latitude = between(0, 0xFFFFFF);
        r.longitude = between(0, 0xFFFFFF);
        r.altitudeCode = between(0, 0xFFF);
        r.misc = static_cast<std::uint8_t>(between(0, 15));
        r.nic = static_cast<std::uint8_t>(between(1, 15)); // NIC 0 with 0/0 would be dropped as "no position"
        r.nacp = static_cast<std::uint8_t>(between(0, 15));
        r.groundSpeed = between(0, 0xFFF);
        r.verticalRate = between(0, 0xFFF);
        r.track = static_cast<std::uint8_t>(between(0, 255));
        r.emitter = static_cast<std::uint8_t>(between(0, 255));
        // Raw bytes, mostly not printable; checkSane requires that a decoded callsign holds
        // printable ASCII only or is absent.
        r.callsign = randomBytes(8);
        r.emergency = static_cast<std::uint8_t>(between(0, 15));
        return r;
    }

    // Mixes well-formed products, random bytes inside a proper information frame and random bytes
    // with no frame header at all, so that the parsing is entered at different depths. With a
    // count of 0 the payload carries no frames.
    QByteArray uplinkPayload()
    {
        std::vector<QByteArray> frames;
        const int count = between(0, 4);
        for (int i = 0; i < count; ++i) {
            switch (between(0, 3)) {
            case 0:
                frames.push_back(infoFrame(nexradApdu(between(63, 64), between(0, 0xFFFFF), chance(0.5), randomBytes(between(0, 20)),
                                                      between(0, 3), chance(0.2), between(0, 31), between(0, 63))));
                break;
            case 1:
                // The 0x1E byte separates two reports, so one text carries both a METAR and a TAF.
                // The number ranges keep the station names at four characters, such as K100 and
                // KX10.
                frames.push_back(infoFrame(textApdu(chance(0.5) ? 413 : 414,
                                                    QStringLiteral("METAR K%1 121853Z 18010KT\x1eTAF AMD KX%2 121730Z")
                                                        .arg(between(100, 999))
                                                        .arg(between(10, 99)),
                                                    between(0, 3))));
                break;
            case 2:
                frames.push_back(infoFrame(randomBytes(between(1, 60)), between(0, 15)));
                break;
            default:
                frames.push_back(randomBytes(between(0, 8)));
                break;
            }
        }
        // The qualification is needed: the plain name would find this member function, which takes
        // no arguments, instead of the helper.
        return test::uplinkPayload(frames);
    }

    // One valid frame of the kinds a receiver sends; returns whether it yields a message.
    QByteArray frame(bool& yieldsMessage)
    {
        yieldsMessage = true;
        switch (between(0, 9)) {
        case 0:
            return Gdl90Framer::frame(0, randomBytes(6));
        case 1:
            return Gdl90Framer::frame(10, report().payload());
        case 2:
            return Gdl90Framer::frame(11, randomBytes(4));
        case 3:
            return Gdl90Framer::frame(7, uplinkPayload());
        case 4: {
            // Any id and length: whether it makes a message is the decoder's own rule.
            QByteArray f = Gdl90Framer::frame(static_cast<std::uint8_t>(between(0, 255)), randomBytes(between(0, 40)));
            // The probe is a separate decoder that sees one whole frame at a time, so its answer
            // does not depend on how the test later cuts the stream.
            yieldsMessage = !m_probe.decode(f).empty();
            return f;
        }
        // Cases 5 to 9 all land here, so half of the frames are traffic reports.
        default:
            return Gdl90Framer::frame(20, report().payload());
        }
    }

    // Applies one to four edits, each to the result of the one before, so the position is drawn
    // anew from the current size. The bytes may become empty on the way; the edits that index or
    // remove are then skipped, while an insertion at 0 still works.
    QByteArray mutate(QByteArray bytes)
    {
        const int edits = between(1, 4);
        for (int e = 0; e < edits; ++e) {
            const int at = bytes.isEmpty() ? 0 : between(0, static_cast<int>(bytes.size()) - 1);
            switch (between(0, 6)) {
            case 0:
                if (!bytes.isEmpty()) bytes[at] = static_cast<char>(bytes[at] ^ (1 << between(0, 7)));
                break;
            case 1:
                // 0x7E marks the ends of a frame and 0x7D escapes the byte after it, so a stray
                // one splits a frame or alters its neighbour.
                bytes.insert(at, chance(0.5) ? '\x7E' : '\x7D');
                break;
            case 2:
                bytes.insert(at, anyByte());
                break;
            case 3:
                if (!bytes.isEmpty()) bytes.remove(at, between(1, 4));
                break;
            case 4:
                bytes.truncate(at);
                break;
            case 5:
                // Repeats up to 50 bytes from the chosen position; mid() stops at the end, so
                // fewer may be added.
                bytes.append(bytes.mid(at, between(1, 50)));
                break;
            default:
                if (!bytes.isEmpty()) bytes[at] = anyByte();
                break;
            }
        }
        return bytes;
    }

    // Cuts a stream into datagrams of 1 to 1,500 bytes.
    std::vector<QByteArray> datagrams(const QByteArray& stream)
    {
        std::vector<QByteArray> out;
        qsizetype at = 0;
        while (at < stream.size()) {
            // The last piece is cut to what is left: for 2,000 bytes, draws of 1,500 and 900 give
            // pieces of 1,500 and 500. Each piece has at least one byte, so the loop ends, and an
            // empty stream gives no datagrams.
            const qsizetype size = std::min<qsizetype>(between(1, 1500), stream.size() - at);
            out.push_back(stream.mid(at, size));
            at += size;
        }
        return out;
    }

private:
    std::mt19937_64 m_rng;
    // Must stay above m_probe, whose initializer uses it: members are initialized in the order of
    // their declaration.
    ManualClock m_probeClock;
    Gdl90Decoder m_probe{m_probeClock};
};

// What a decoded message may hold, whatever bytes it came from.
void checkSane(const Gdl90Message& message)
{
    // Only traffic has bounds to check; other kinds of message pass. A failed ASSERT leaves just
    // this function, so the calling test runs on but is marked as failed.
    if (const auto* t = std::get_if<Gdl90TrafficMessage>(&message)) {
        const Traffic& tr = t->traffic;
        ASSERT_EQ(tr.icaoAddress.size(), 6);
        // The bound is that of the 24-bit angle code, from -180 to just under 180, and not the 90
        // degrees of a real latitude.
        ASSERT_GE(tr.position.latitude, -180.0);
        ASSERT_LT(tr.position.latitude, 180.0);
        ASSERT_GE(tr.position.longitude, -180.0);
        ASSERT_LT(tr.position.longitude, 180.0);
        ASSERT_GE(tr.track, 0.0);
        // The track code has 256 steps to the circle, so the highest, 255, is 358.59375 and 360
        // itself cannot occur.
        ASSERT_LT(tr.track, 360.0);
        ASSERT_GE(tr.groundSpeed, 0.0);
        ASSERT_LE(tr.nic, 15);
        ASSERT_LE(tr.nacp, 15);
        if (tr.callsign) {
            ASSERT_FALSE(tr.callsign->isEmpty());
            ASSERT_LE(tr.callsign->size(), 8);
            for (QChar c : *tr.callsign) {
                ASSERT_TRUE(c.unicode() >= 0x20 && c.unicode() <= 0x7E);
            }
        }
    }
}

// Holds for whatever the service publishes: a frame has at least one block, and each block has a
// positive height and width.
void checkSane(const FisbNexradFrame& frame)
{
    ASSERT_FALSE(frame.blocks.empty());
    for (const auto& b : frame.blocks) {
        ASSERT_GE(b.blockNumber, 0);
        ASSERT_LE(b.blockNumber, FisbNexradDecoder::kLastBlock);
        // The small margin at both poles allows for rounding in the edge arithmetic.
        ASSERT_LE(b.north, 90.000000001);
        ASSERT_GE(b.south, -90.000000001);
        ASSERT_LT(b.south, b.north);
        // Also rules out a block at the 180 degree line whose east edge has wrapped round to a
        // negative longitude.
        ASSERT_LT(b.west, b.east);
        for (auto level : b.bins) {
            ASSERT_LE(level, 7);
        }
    }
}

} // namespace

// Each shard runs its own seed, so the whole run stays reproducible and every test stays short.
class Gdl90FuzzTest : public ::testing::TestWithParam<std::uint64_t> {};

// The end of Range is left out, so the seeds are 1 to 8.
INSTANTIATE_TEST_SUITE_P(Shards, Gdl90FuzzTest, ::testing::Range<std::uint64_t>(1, 9));

// 8 shards of each: 200,000 valid frames, 200,000 damaged or noisy frames, 40,000 uplink payloads
// and 40,000 METAR texts.
constexpr int kFramesPerShard = 25'000;
constexpr int kPayloadsPerShard = 5'000;

// The stream is built whole and cut without regard to frame borders, so the counts agree only if
// the decoder carries an unfinished frame from one datagram to the next. Each frame counts for one
// message at most.
TEST_P(Gdl90FuzzTest, ValidFramesCutAnywhereAllDecode)
{
    Generator gen(GetParam());
    ManualClock clock;
    Gdl90Decoder decoder(clock);
    QByteArray stream;
    std::size_t expected = 0;
    for (int i = 0; i < kFramesPerShard; ++i) {
        bool yields = false;
        stream += gen.frame(yields);
        expected += yields ? 1 : 0;
    }
    std::size_t decoded = 0;
    std::vector<Gdl90Message> out;
    for (const QByteArray& datagram : gen.datagrams(stream)) {
        // Emptied before each call so that out.size() counts the messages of this datagram alone.
        out.clear();
        decoder.decodeInto(datagram, out);
        decoded += out.size();
        for (const auto& m : out) {
            checkSane(m);
        }
    }
    EXPECT_EQ(decoded, expected);
    EXPECT_EQ(decoder.counters().badChecksum, 0u);
    EXPECT_EQ(decoder.counters().overlong, 0u);
}

TEST_P(Gdl90FuzzTest, MutatedAndRandomStreamsNeverBreakTheDecoder)
{
    // The offsets of 1000, 2000 and 3000 keep the tests' seeds apart, so no two tests start from
    // the same random sequence.
    Generator gen(1000 + GetParam());
    ManualClock clock;
    Gdl90Decoder decoder(clock);
    FisBService fisb(clock);
    std::size_t published = 0;
    // A functor connected without a context object runs directly at the emission, so the count is
    // up to date without an event loop.
    QObject::connect(&fisb, &FisBService::metarStream, [&published] { ++published; });
    QObject::connect(&fisb, &FisBService::tafStream, [&published] { ++published; });
    QObject::connect(&fisb, &FisBService::nexradStream, [](const FisbNexradFrame& f) { checkSane(f); });

    std::vector<Gdl90Message> out;
    std::size_t messages = 0;
    constexpr int kFrames = kFramesPerShard;
    QByteArray stream;
    for (int i = 0; i < kFrames; ++i) {
        bool yields = false;
        QByteArray frame = gen.frame(yields);
        // About 0.5 * 0.98 of the 25,000 frames, some 12,250, are expected to stay as built. That
        // leaves room above the 8,333 messages required at the end for frames without a message
        // and for those spoiled by a damaged neighbour.
        if (gen.chance(0.5)) {
            frame = gen.mutate(std::move(frame));
        }
        if (gen.chance(0.02)) {
            frame = gen.randomBytes(gen.between(0, 3000)); // noise, sometimes longer than any frame
        }
        stream += frame;
        // Collects at least 4,096 bytes before cutting, so that datagrams span several frames. The
        // last round goes on whatever the size, or the remainder would never be decoded.
        if (stream.size() < 4096 && i + 1 < kFrames) {
            continue;
        }
        for (const QByteArray& datagram : gen.datagrams(stream)) {
            out.clear();
            decoder.decodeInto(datagram, out);
            // Bytes without a closing flag must not pile up, however long the noise goes on.
            ASSERT_LE(decoder.pendingBytes(), Gdl90Decoder::kMaxFrameBytes);
            messages += out.size();
            for (const auto& m : out) {
                checkSane(m);
                if (const auto* uplink = std::get_if<Gdl90UplinkMessage>(&m)) {
                    fisb.processUplinkMessage(uplink->payload);
                }
            }
            if (gen.chance(0.001)) {
                // May fall between two pieces of one frame, so the decoder also has to cope with a
                // tail whose start is gone.
                decoder.reset();
            }
        }
        stream.clear();
        clock.advance(gen.between(0, 2000));
    }
    // Most frames survive: the check sequence drops only what was damaged.
    EXPECT_GT(messages, static_cast<std::size_t>(kFrames / 3));
    // These two show that the run really reached both the rejecting and the publishing paths.
    EXPECT_GT(decoder.counters().badChecksum, 0u);
    EXPECT_GT(published, 0u);
    EXPECT_LE(fisb.repeatFilterSize(), FisBService::kMaxRepeatKeys);
}

// Skips the framing on purpose: in the stream test the check sequence drops nearly all damaged
// payloads before they reach the service, while here it gets them directly.
TEST_P(Gdl90FuzzTest, MutatedUplinkPayloadsNeverBreakFisB)
{
    Generator gen(2000 + GetParam());
    ManualClock clock;
    FisBService fisb(clock);
    FisbNexradStore store(clock);
    std::size_t frames = 0;
    QObject::connect(&fisb, &FisBService::nexradStream, [&](const FisbNexradFrame& f) {
        checkSane(f);
        store.addFrame(f);
        ++frames;
    });
    for (int i = 0; i < kPayloadsPerShard; ++i) {
        QByteArray payload = gen.uplinkPayload();
        // About 0.4 * 0.95 of the payloads, 38 percent, stay well formed, so the store receives
        // real frames between the broken ones.
        if (gen.chance(0.6)) {
            payload = gen.mutate(std::move(payload));
        }
        if (gen.chance(0.05)) {
            payload = gen.randomBytes(gen.between(0, 600));
        }
        fisb.processUplinkMessage(payload);
        // True for i = 0, 250 and so on up to 4,750, which makes 20 snapshots, each after a jump
        // of up to two minutes.
        if (i % 250 == 0) {
            clock.advance(gen.between(0, 120'000));
            const auto snap = store.snapshot();
            for (const auto& stored : snap.blocks) {
                // Whatever times a payload claims, a stored block may not be dated later than the
                // clock.
                ASSERT_FALSE(stored.basis > clock.now());
            }
        }
    }
    EXPECT_GT(frames, 0u);
}

TEST_P(Gdl90FuzzTest, MutatedMetarTextsNeverBreakTheParser)
{
    Generator gen(3000 + GetParam());
    ManualClock clock;
    const QString alphabet = QStringLiteral("ABCDEFGKLMNOPRSTVXZ0123456789/ -+$\t\n");
    const QStringList seeds = {
        QStringLiteral("METAR KABC 121853Z 18010G20KT 10SM BKN025 OVC040 21/12 A2992 RMK AO2"),
        QStringLiteral("KABC 121853Z VRB03KT 1/4SM FG VV002"),
        QStringLiteral("SPECI KXYZ 312355Z AUTO 27015MPS 1 1/2SM -SHRA BR FEW005 SCT010TCU OVC020CB M01/M03 A3012"),
    };
    int parsed = 0;
    for (int i = 0; i < kPayloadsPerShard; ++i) {
        QString text = seeds[gen.between(0, static_cast<int>(seeds.size()) - 1)];
        for (int e = gen.between(0, 6); e > 0; --e) {
            // The position may be one past the last character: an insertion then appends, a
            // removal does nothing, and the replacement needs its own check.
            const int at = gen.between(0, static_cast<int>(text.size()));
            const QChar c = alphabet[gen.between(0, static_cast<int>(alphabet.size()) - 1)];
            switch (gen.between(0, 2)) {
            case 0: text.insert(at, c); break;
            case 1: text.remove(at, gen.between(1, 5)); break;
            default: if (at < text.size()) text[at] = c; break;
            }
        }
        if (gen.chance(0.05)) {
            text = QString::fromLatin1(gen.randomBytes(gen.between(0, 120)));
        }
        const auto metar = MetarParser::parse(text, clock);
        if (!metar) {
            // Rejecting a text is a valid outcome; only accepted ones have to keep the rules
            // below.
            continue;
        }
        ++parsed;
        ASSERT_EQ(metar->stationId.size(), 4);
        // The raw text has to be the input unchanged, stray tabs and line breaks included.
        ASSERT_EQ(metar->rawText, text);
        ASSERT_TRUE(metar->observationTime.isValid());
        if (metar->visibilityMi) {
            // An edit can turn 1/4SM into 1/0SM, which must not come out as infinity or NaN.
            ASSERT_TRUE(std::isfinite(*metar->visibilityMi));
            ASSERT_GE(*metar->visibilityMi, 0.0);
        }
        for (const CloudLayer& layer : metar->clouds) {
            ASSERT_TRUE(layer.altitudeFt.has_value());
            ASSERT_GE(*layer.altitudeFt, 0);
        }
    }
    // Without this a parser that rejected everything would pass; more than 2,500 of the 5,000
    // texts have to be accepted.
    EXPECT_GT(parsed, kPayloadsPerShard / 2);
}

} // namespace qm
