#include "data/weather/npz_reader.h"

#include "data/weather/npz_format_exception.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <QBuffer>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace qm {
namespace {

constexpr qint64 kMaxElements = 33'554'432;
// NumPy's own bounds: its reader refuses longer headers by default and more dimensions always.
constexpr qint64 kMaxNpyHeaderBytes = 10'000;
constexpr std::size_t kMaxNpyDimensions = 32;
constexpr qint64 kReadChunk = 1024 * 1024;

QString zipErrorText(int code)
{
    QString text;
    switch (code) {
    case UNZ_ERRNO: text = QStringLiteral("I/O error"); break;
    case UNZ_PARAMERROR: text = QStringLiteral("invalid parameter"); break;
    case UNZ_BADZIPFILE: text = QStringLiteral("bad zip file"); break;
    case UNZ_INTERNALERROR: text = QStringLiteral("internal error"); break;
    case UNZ_CRCERROR: text = QStringLiteral("CRC mismatch"); break;
    case UNZ_OPENERROR: text = QStringLiteral("cannot open archive"); break;
    case Z_STREAM_ERROR: text = QStringLiteral("inconsistent stream"); break;
    case Z_DATA_ERROR: text = QStringLiteral("invalid compressed data"); break;
    case Z_MEM_ERROR: text = QStringLiteral("out of memory"); break;
    case Z_BUF_ERROR: text = QStringLiteral("incomplete compressed data"); break;
    default: text = QStringLiteral("zip error"); break;
    }
    return QStringLiteral("%1 (%2)").arg(text).arg(code);
}

// A data size that may not fit 64 bits (a "<U" count of any length), as decimal text.
QString decimal(unsigned __int128 value)
{
    if (value == 0) {
        return QStringLiteral("0");
    }
    QString digits;
    while (value > 0) {
        digits.prepend(QChar(u'0' + static_cast<char16_t>(value % 10)));
        value /= 10;
    }
    return digits;
}

// Item size in bytes of a supported dtype. Wide enough for any "<U" count that fits 64 bits.
std::optional<unsigned __int128> itemSize(const QString& dtype)
{
    if (dtype == QLatin1String("<f2")) {
        return 2;
    }
    if (dtype == QLatin1String("<f4") || dtype == QLatin1String("<i4")) {
        return 4;
    }
    if (dtype == QLatin1String("<f8") || dtype == QLatin1String("<i8")) {
        return 8;
    }
    static const QRegularExpression unicode(QStringLiteral("^<U([0-9]+)$"));
    const auto match = unicode.match(dtype);
    if (match.hasMatch()) {
        bool ok = false;
        const qint64 count = match.captured(1).toLongLong(&ok);
        if (ok) {
            return static_cast<unsigned __int128>(count) * 4;
        }
    }
    return std::nullopt;
}

quint32 readU32(const QByteArray& b, qsizetype at)
{
    return static_cast<quint32>(static_cast<unsigned char>(b[at])) | static_cast<quint32>(static_cast<unsigned char>(b[at + 1])) << 8
        | static_cast<quint32>(static_cast<unsigned char>(b[at + 2])) << 16 | static_cast<quint32>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// Inflates the current entry, never past its declared size, and checks that exactly that much
// came out and that its CRC holds.
QByteArray readEntry(QuaZip& zip, const QString& name, qint64 declaredSize)
{
    QuaZipFile file(&zip);
    const auto failed = [&](int code) {
        return NpzFormatException(QStringLiteral("entry %1 failed to decompress: %2").arg(name, zipErrorText(code)));
    };
    if (!file.open(QIODevice::ReadOnly)) {
        throw failed(file.getZipError());
    }
    QByteArray content;
    qint64 total = 0;
    while (total < declaredSize) {
        const qint64 want = std::min(kReadChunk, declaredSize - total);
        content.resize(total + want);
        const qint64 got = file.read(content.data() + total, want);
        if (got < 0) {
            const int code = file.getZipError();
            throw failed(code != UNZ_OK ? code : UNZ_ERRNO);
        }
        if (got == 0) {
            break;
        }
        total += got;
    }
    content.resize(total);
    if (total != declaredSize) {
        throw NpzFormatException(QStringLiteral("entry %1 failed to decompress: %2 of %3 bytes").arg(name).arg(total).arg(declaredSize));
    }
    file.close();
    if (file.getZipError() != UNZ_OK) {
        throw failed(file.getZipError());
    }
    return content;
}

} // namespace

void NpzArrays::insert(const QString& name, NpyArray array)
{
    const auto found = m_index.constFind(name);
    if (found != m_index.constEnd()) {
        m_entries[found.value()].second = std::move(array);
        return;
    }
    m_index.insert(name, m_entries.size());
    m_entries.emplace_back(name, std::move(array));
}

const NpyArray* NpzArrays::find(const QString& name) const
{
    const auto found = m_index.constFind(name);
    return found == m_index.constEnd() ? nullptr : &m_entries[found.value()].second;
}

QStringList NpzArrays::names() const
{
    QStringList out;
    for (const auto& entry : m_entries) {
        out << entry.first;
    }
    return out;
}

NpzArrays decodeNpz(const QByteArray& archive, const NpzLimits& limits)
{
    QBuffer buffer;
    buffer.setData(archive);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip)) {
        throw NpzFormatException(QStringLiteral("not a zip archive: %1").arg(zipErrorText(zip.getZipError())));
    }
    NpzArrays arrays;
    qint64 expanded = 0;
    qint64 entries = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            throw NpzFormatException(QStringLiteral("not a zip archive: %1").arg(zipErrorText(zip.getZipError())));
        }
        if (++entries > limits.maxEntries) {
            throw NpzFormatException(QStringLiteral("archive holds more than %1 entries").arg(limits.maxEntries));
        }
        const QString name = info.name;
        if (name.endsWith(QLatin1Char('/'))) {
            continue;
        }
        const QString key = name.endsWith(QLatin1String(".npy")) ? name.chopped(4) : name;

        // Both bounds are checked on the size the archive declares, before a byte is inflated;
        // the reader then never inflates past that declared size.
        const quint64 declared = info.uncompressedSize;
        if (declared > static_cast<quint64>(limits.maxEntryBytes)) {
            throw NpzFormatException(QStringLiteral("entry %1 is too large: %2 bytes (limit %3)").arg(name).arg(declared).arg(limits.maxEntryBytes));
        }
        if (expanded + static_cast<qint64>(declared) > limits.maxArchiveBytes) {
            throw NpzFormatException(QStringLiteral("entry %1 takes the archive beyond %2 bytes").arg(name).arg(limits.maxArchiveBytes));
        }
        expanded += static_cast<qint64>(declared);

        const QByteArray content = declared == 0 ? QByteArray() : readEntry(zip, name, static_cast<qint64>(declared));
        arrays.insert(key, decodeNpy(content, name));
    }
    if (zip.getZipError() != UNZ_OK) {
        throw NpzFormatException(QStringLiteral("not a zip archive: %1").arg(zipErrorText(zip.getZipError())));
    }
    if (arrays.isEmpty()) {
        throw NpzFormatException(QStringLiteral("npz contains no entries"));
    }
    return arrays;
}

NpyArray decodeNpy(const QByteArray& bytes, const QString& entryName)
{
    const auto fail = [&](const QString& text) { return NpzFormatException(entryName + QStringLiteral(": ") + text); };

    if (bytes.size() < 10) {
        throw fail(QStringLiteral("truncated npy (no header)"));
    }
    static const QByteArray magic("\x93NUMPY", 6);
    if (!bytes.startsWith(magic)) {
        throw fail(QStringLiteral("bad npy magic"));
    }
    const int version = static_cast<unsigned char>(bytes[6]);
    qint64 headerLength = 0;
    qint64 headerStart = 0;
    if (version == 1) {
        headerLength = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
        headerStart = 10;
    } else if (version == 2 || version == 3) {
        if (bytes.size() < 12) {
            throw fail(QStringLiteral("truncated npy v%1 header").arg(version));
        }
        headerLength = readU32(bytes, 8);
        headerStart = 12;
    } else {
        throw fail(QStringLiteral("unsupported npy version %1").arg(version));
    }
    // NumPy itself refuses longer headers unless told otherwise; checked before anything is
    // copied, so a declared length of gigabytes costs nothing.
    if (headerLength > kMaxNpyHeaderBytes) {
        throw fail(QStringLiteral("npy header of %1 bytes exceeds %2").arg(headerLength).arg(kMaxNpyHeaderBytes));
    }
    const qint64 headerEnd = headerStart + headerLength;
    if (bytes.size() < headerEnd) {
        throw fail(QStringLiteral("truncated npy header"));
    }

    const QString header = QString::fromLatin1(bytes.constData() + headerStart, headerLength);
    static const QRegularExpression descrPattern(QStringLiteral(R"('descr'\s*:\s*'([^']+)')"));
    static const QRegularExpression fortranPattern(QStringLiteral(R"('fortran_order'\s*:\s*(True|False))"));
    static const QRegularExpression shapePattern(QStringLiteral(R"('shape'\s*:\s*\(([^)]*)\))"));
    const auto descr = descrPattern.match(header);
    const auto fortran = fortranPattern.match(header);
    const auto shapeMatch = shapePattern.match(header);
    if (!descr.hasMatch() || !fortran.hasMatch() || !shapeMatch.hasMatch()) {
        throw fail(QStringLiteral("unparseable npy header: %1").arg(header));
    }
    if (fortran.captured(1) == QLatin1String("True")) {
        throw fail(QStringLiteral("fortran_order arrays unsupported"));
    }

    const QString dtype = descr.captured(1);
    std::vector<qint64> shape;
    const QStringList pieces = shapeMatch.captured(1).split(QLatin1Char(','));
    for (const QString& raw : pieces) {
        const QString piece = raw.trimmed();
        if (piece.isEmpty()) {
            continue;
        }
        bool ok = false;
        const qint64 dim = piece.toLongLong(&ok);
        if (!ok) {
            throw fail(QStringLiteral("bad shape token \"%1\"").arg(piece));
        }
        if (dim < 1) {
            throw fail(QStringLiteral("non-positive shape dim %1").arg(dim));
        }
        if (shape.size() == kMaxNpyDimensions) {
            throw fail(QStringLiteral("shape has more than %1 dimensions").arg(kMaxNpyDimensions));
        }
        shape.push_back(dim);
    }

    const std::optional<unsigned __int128> size = itemSize(dtype);
    if (!size) {
        throw fail(QStringLiteral("unsupported dtype %1").arg(dtype));
    }

    qint64 count = 1;
    for (qint64 dim : shape) {
        if (dim > kMaxElements / count) {
            throw fail(QStringLiteral("shape %1 exceeds %2 elements").arg(shapeText(shape)).arg(kMaxElements));
        }
        count *= dim;
    }

    // At most 2^65 × 2^25: exact in 128 bits, so the message can give the true size.
    const unsigned __int128 dataSize = *size * static_cast<unsigned __int128>(count);
    const qint64 available = bytes.size() - headerEnd;
    if (dataSize > static_cast<unsigned __int128>(available)) {
        throw fail(QStringLiteral("truncated data (%1 of %2 bytes)").arg(available).arg(decimal(dataSize)));
    }
    return NpyArray(dtype, std::move(shape), bytes, headerEnd, static_cast<qsizetype>(dataSize));
}

} // namespace qm
