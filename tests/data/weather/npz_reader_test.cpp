/*
 * Decodes NumPy archives and single arrays from fixture files and hand-built headers, and checks
 * the values read and the exact text of each refusal. Bytes from fixture() go to decodeNpz, whose
 * result is searched by key, or straight to decodeNpy with a label that then leads its error
 * messages. The typed conversions are tested on the arrays that come out, and messageOf() turns a
 * refusal into a string that can be compared. The tests share no state beyond the files on disk.
 */
#include "data/weather/npz_reader.h"

#include "data/weather/npz_format_exception.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <limits>

// The fixtures in tests/fixtures/npy/ were written by NumPy itself (Debian's python3-numpy) and
// by hand-broken copies of its output; tests/fixtures/npy/make_npy_fixtures.py made every one.

namespace qm {
namespace {

// A file that cannot be opened marks the test as failed but still returns, with empty bytes. The
// decoders refuse those as a format fault, so the "missing fixture" line is the one to read first.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(QM_TEST_FIXTURES "/npy/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name.toStdString();
        return {};
    }
    return file.readAll();
}

// Only NpzFormatException is caught; another exception type escapes and fails the test by itself.
// A call that does not throw yields "<no exception>", which equals no expected message, so a
// refusal that went missing shows up as a plain text mismatch.
template <typename Fn>
std::string messageOf(Fn&& fn)
{
    try {
        fn();
    } catch (const NpzFormatException& e) {
        return e.message().toStdString();
    }
    return "<no exception>";
}

TEST(NpzReaderTest, ReadsEveryDtypeWrittenByNumPy)
{
    const NpzArrays arrays = decodeNpz(fixture(QStringLiteral("dtypes.npz")));
    // Compared as an ordered list, so the order of the keys is part of the check as well as their
    // spelling.
    EXPECT_EQ(arrays.names(), (QStringList{"half", "single", "double", "int32", "int64", "station", "scalar", "half_scalar"}));

    const NpyArray& half = *arrays.find(QStringLiteral("half"));
    EXPECT_EQ(half.dtype(), "<f2");
    const std::vector<float> h = half.toFloat32();
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(h[0], 1.0f);
    EXPECT_EQ(h[1], -2.0f);
    // Two to the power -24 is the smallest positive half-precision value, a subnormal, and must
    // not be flushed to zero on widening.
    EXPECT_EQ(h[2], std::ldexp(1.0f, -24));
    EXPECT_TRUE(std::isinf(h[3]) && h[3] > 0);
    EXPECT_EQ(arrays.find(QStringLiteral("half_scalar"))->scalarDouble(), 1.0);

    const NpyArray& single = *arrays.find(QStringLiteral("single"));
    EXPECT_EQ(single.shape(), (std::vector<qint64>{3, 4}));
    EXPECT_EQ(single.elementCount(), 12);
    const std::vector<float> s = single.toFloat32();
    for (int i = 0; i < 12; ++i) {
        // Multiples of 0.5 this small are exact in single precision, so plain equality works;
        // element 11 is 11 * 1.5 - 2 = 14.5.
        EXPECT_EQ(s[i], i * 1.5f - 2.0f) << i;
    }

    const std::vector<float> d = arrays.find(QStringLiteral("double"))->toFloat32();
    EXPECT_EQ(d[0], 1.25f);
    EXPECT_EQ(d[1], -3.5f);
    EXPECT_TRUE(std::isinf(d[2])); // narrowing 1e300 to single precision

    EXPECT_EQ(arrays.find(QStringLiteral("int32"))->scalarInt(), -7);
    // scalarDouble() takes an integer array, although toFloat32() refuses the same one in the next
    // test.
    EXPECT_EQ(arrays.find(QStringLiteral("int32"))->scalarDouble(), -7.0);
    // The value needs more than 32 bits: cut to its low 32 bits it would read as 3.
    EXPECT_EQ(arrays.find(QStringLiteral("int64"))->scalarInt(), (1LL << 40) + 3);

    const NpyArray& station = *arrays.find(QStringLiteral("station"));
    EXPECT_EQ(station.dtype(), QStringLiteral("<U8"));
    // Eight characters of four bytes each make 32 bytes. KSFO fills only four of them, and
    // scalarString() must leave the padding out.
    EXPECT_EQ(station.data().size(), 32);
    EXPECT_EQ(station.scalarString(), QStringLiteral("KSFO"));

    const NpyArray& scalar = *arrays.find(QStringLiteral("scalar"));
    // An empty shape is a single value, not an empty array: the product over no dimensions is 1.
    EXPECT_TRUE(scalar.shape().empty());
    EXPECT_EQ(scalar.elementCount(), 1);
    EXPECT_EQ(scalar.scalarDouble(), 2.5);
    EXPECT_EQ(messageOf([&] { scalar.scalarInt(); }), "expected int scalar, got dtype <f8");
}

TEST(NpzReaderTest, ConversionsRefuseTheWrongDtypeOrShape)
{
    const NpzArrays arrays = decodeNpz(fixture(QStringLiteral("dtypes.npz")));
    const NpyArray& single = *arrays.find(QStringLiteral("single"));
    const NpyArray& int32 = *arrays.find(QStringLiteral("int32"));
    const NpyArray& station = *arrays.find(QStringLiteral("station"));
    EXPECT_EQ(messageOf([&] { int32.toFloat32(); }), "expected float array, got dtype <i4");
    // The dtype would do here, so it is the shape alone that is refused.
    EXPECT_EQ(messageOf([&] { single.scalarDouble(); }), "expected scalar, got shape [3, 4]");
    EXPECT_EQ(messageOf([&] { station.scalarDouble(); }), "expected float scalar, got dtype <U8");
    EXPECT_EQ(messageOf([&] { int32.scalarString(); }), "expected unicode scalar, got dtype <i4");
    // That this call throws is already established by the first check above. The block only
    // compares what(), which puts the type name in front of the text that message() gives.
    try {
        int32.toFloat32();
    } catch (const NpzFormatException& e) {
        EXPECT_STREQ(e.what(), "NpzFormatException: expected float array, got dtype <i4");
    }
}

TEST(NpzReaderTest, ReadsDeflatedArchivesAndEveryHeaderVersion)
{
    const NpzArrays arrays = decodeNpz(fixture(QStringLiteral("compressed.npz")));
    EXPECT_EQ(arrays.names(), (QStringList{"data/grid", "valid_time"}));
    // The same value the uncompressed "single" array has at index 11, now through the deflate
    // path.
    EXPECT_EQ(arrays.find(QStringLiteral("data/grid"))->toFloat32()[11], 14.5f);
    EXPECT_EQ(arrays.find(QStringLiteral("valid_time"))->scalarInt(), 1718000000);

    // Version 1 stores the header length in two bytes, versions 2 and 3 in four, so a wrong width
    // would shift the start of the data and change element 5, which is 5 * 1.5 - 2 = 5.5.
    for (const char* name : {"grid_v1.npy", "grid_v2.npy", "grid_v3.npy"}) {
        const NpyArray array = decodeNpy(fixture(QString::fromLatin1(name)), QString::fromLatin1(name));
        EXPECT_EQ(array.shape(), (std::vector<qint64>{3, 4})) << name;
        EXPECT_EQ(array.toFloat32()[5], 5.5f) << name;
    }

    // Bytes after the data are ignored; a trailing comma in the shape leaves one dimension.
    EXPECT_EQ(decodeNpy(fixture(QStringLiteral("trailing_bytes.npy")), QStringLiteral("t")).data().size(), 24);
    const NpyArray five = decodeNpy(fixture(QStringLiteral("trailing_comma.npy")), QStringLiteral("t"));
    EXPECT_EQ(five.shape(), (std::vector<qint64>{5}));
}

TEST(NpzReaderTest, KeysDropNpyKeepPathsSkipFoldersAndLaterDuplicatesWin)
{
    const NpzArrays arrays = decodeNpz(fixture(QStringLiteral("keys.npz")));
    // "grid" and "data/grid" are separate keys with different values, so the path must stay part
    // of the key. "dup" is listed once although its entry occurs more than once.
    EXPECT_EQ(arrays.names(), (QStringList{"grid", "data/grid", "plain", "dup"}));
    EXPECT_EQ(arrays.find(QStringLiteral("grid"))->toFloat32()[0], 1.0f);
    EXPECT_EQ(arrays.find(QStringLiteral("data/grid"))->toFloat32()[0], 2.0f);
    EXPECT_EQ(arrays.find(QStringLiteral("plain"))->toFloat32()[0], 3.0f);
    EXPECT_EQ(arrays.find(QStringLiteral("dup"))->toFloat32()[0], 5.0f);
}

TEST(NpzReaderTest, EveryFormatFaultHasItsMessage)
{
    struct Case {
        const char* file;
        const char* message;
    };
    // The "x" in front of each message is the label given to decodeNpy. The element limit is
    // inclusive: 8192 * 4097 = 33562624 is refused, while 8192 * 4096 = 33554432 is exactly the
    // limit and goes on to the data check, at four bytes an element.
    const Case npyCases[] = {
        {"short.npy", "x: truncated npy (no header)"},
        {"bad_magic.npy", "x: bad npy magic"},
        {"v2_short.npy", "x: truncated npy v2 header"},
        {"v4.npy", "x: unsupported npy version 4"},
        {"truncated_header.npy", "x: truncated npy header"},
        {"fortran.npy", "x: fortran_order arrays unsupported"},
        {"bad_token.npy", "x: bad shape token \"x\""},
        {"zero_dim.npy", "x: non-positive shape dim 0"},
        {"big_endian.npy", "x: unsupported dtype >f4"},
        {"int16.npy", "x: unsupported dtype <i2"},
        {"bool.npy", "x: unsupported dtype |b1"},
        {"guard_fail.npy", "x: shape [8192, 4097] exceeds 33554432 elements"},
        // (8192, 4096) passes the guard and only then misses its data.
        {"guard_pass.npy", "x: truncated data (0 of 134217728 bytes)"},
        {"truncated_data.npy", "x: truncated data (23 of 24 bytes)"},
    };
    for (const Case& c : npyCases) {
        EXPECT_EQ(messageOf([&] { decodeNpy(fixture(QString::fromLatin1(c.file)), QStringLiteral("x")); }), c.message)
            << c.file;
    }
    // Text items so wide that the data size passes 64 bits: still reported exactly, never wrapped.
    const auto crafted = [](const QByteArray& header) {
        // The length is given because the version ends in a zero byte, which would otherwise end
        // the literal early. Six bytes of magic and two of version make eight.
        QByteArray bytes("\x93NUMPY\x01\x00", 8);
        // The header length goes in as two bytes, low byte first, so this helper suits headers of
        // up to 65535 bytes.
        bytes.append(static_cast<char>(header.size() & 0xFF)).append(static_cast<char>(header.size() >> 8)).append(header);
        return bytes;
    };
    // The element count sits exactly on the limit, so the size is what gets reported:
    // 9223372036854775807 characters * 4 bytes * 33554432 elements, a number of 90 bits.
    EXPECT_EQ(messageOf([&] {
                  decodeNpy(crafted("{'descr': '<U9223372036854775807', 'fortran_order': False, 'shape': (33554432,), }"), QStringLiteral("x"));
              }),
              "x: truncated data (0 of 1237940039285380274764906496 bytes)");
    // Here the width itself does not fit in 64 bits, so the dtype is refused before a size can be
    // worked out.
    EXPECT_EQ(messageOf([&] { decodeNpy(crafted("{'descr': '<U99999999999999999999', 'fortran_order': False, 'shape': (), }"), QStringLiteral("x")); }),
              "x: unsupported dtype <U99999999999999999999");
    // Zero-width text needs zero data bytes, so a header with nothing after it is complete and
    // reads as an empty string.
    EXPECT_EQ(decodeNpy(crafted("{'descr': '<U0', 'fortran_order': False, 'shape': (), }"), QStringLiteral("x")).scalarString(), "");

    const std::string noShape = messageOf([&] { decodeNpy(fixture(QStringLiteral("no_shape.npy")), QStringLiteral("x")); });
    // rfind(text, 0) == 0 asks whether the message starts with the text; what follows it is left
    // open.
    EXPECT_EQ(noShape.rfind("x: unparseable npy header: {'descr': '<f4', 'fortran_order': False, }", 0), 0u) << noShape;

    // Here the entry's own name leads the message. The limit of 269484032 bytes is 1 MiB more than
    // 33554432 elements of eight bytes take, which leaves room for a header on the largest array
    // of doubles.
    const Case npzCases[] = {
        {"folder_only.npz", "npz contains no entries"},
        {"empty_entry.npz", "empty.npy: truncated npy (no header)"},
        {"oversized_entry.npz", "entry bomb.npy is too large: 3221225472 bytes (limit 269484032)"},
    };
    for (const Case& c : npzCases) {
        EXPECT_EQ(messageOf([&] { decodeNpz(fixture(QString::fromLatin1(c.file))); }), c.message) << c.file;
    }
    const std::string notZip = messageOf([&] { decodeNpz(fixture(QStringLiteral("not_a_zip.npz"))); });
    EXPECT_EQ(notZip.rfind("not a zip archive: ", 0), 0u) << notZip;
    const std::string corrupt = messageOf([&] { decodeNpz(fixture(QStringLiteral("corrupt_deflate.npz"))); });
    EXPECT_EQ(corrupt.rfind("entry grid.npy failed to decompress: ", 0), 0u) << corrupt;
    EXPECT_EQ(messageOf([&] { decodeNpz(QByteArray()); }).rfind("not a zip archive: ", 0), 0u);
}

TEST(NpzReaderTest, EntriesAreBoundedBeforeTheyAreInflated)
{
    // A small limit refuses an honest entry by its declared size: nothing is inflated first.
    NpzLimits tight;
    tight.maxEntryBytes = 100;
    // The 136 bytes are the whole npy file: four halves take 8 bytes and the header the other 128.
    EXPECT_EQ(messageOf([&] { decodeNpz(fixture(QStringLiteral("dtypes.npz")), tight); }), "entry half.npy is too large: 136 bytes (limit 100)");

    // The archive's running total is checked the same way, entry by entry.
    NpzLimits total;
    total.maxArchiveBytes = 250;
    // half.npy takes 136 of the 250 bytes and passes; single.npy needs more than the 114 left, so
    // it is the entry named.
    EXPECT_EQ(messageOf([&] { decodeNpz(fixture(QStringLiteral("dtypes.npz")), total); }), "entry single.npy takes the archive beyond 250 bytes");
}

TEST(NpzReaderTest, HalfPrecisionBits)
{
    // A half has one sign bit, five exponent bits with a bias of 15 and ten fraction bits. 0x3C00
    // has exponent 15 and fraction 0, which gives 1.0; 0x7BFF below has exponent 30 and a full
    // fraction, (2 - 1/1024) * 32768 = 65504, the largest finite value.
    EXPECT_EQ(float16BitsToDouble(0x3C00), 1.0);
    EXPECT_EQ(float16BitsToDouble(0xC000), -2.0);
    EXPECT_EQ(float16BitsToDouble(0x0001), std::ldexp(1.0, -24));
    EXPECT_EQ(float16BitsToDouble(0x7C00), std::numeric_limits<double>::infinity());
    EXPECT_EQ(float16BitsToDouble(0xFC00), -std::numeric_limits<double>::infinity());
    // NaN is unequal even to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(float16BitsToDouble(0x7E00)));
    // 0x8000 is negative zero. It compares equal to 0.0, so only the sign bit shows that it was
    // kept.
    EXPECT_TRUE(std::signbit(float16BitsToDouble(0x8000)));
    EXPECT_EQ(float16BitsToDouble(0x7BFF), 65504.0);
}

} // namespace
} // namespace qm
