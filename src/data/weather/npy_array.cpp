#include "data/weather/npy_array.h"

#include "data/weather/npz_format_exception.h"

#include <QStringList>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace qm {
namespace {

template <typename T>
T readLittleEndian(const char* p)
{
    // Unsigned assembly byte by byte: correct on any host and free of alignment rules.
    using U = std::conditional_t<sizeof(T) == 2, std::uint16_t, std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
    U value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        value |= static_cast<U>(static_cast<unsigned char>(p[i])) << (8 * i);
    }
    return std::bit_cast<T>(value);
}

} // namespace

double float16BitsToDouble(std::uint16_t bits)
{
    const int exponent = (bits >> 10) & 0x1F;
    const int fraction = bits & 0x3FF;
    const bool negative = (bits & 0x8000) != 0;
    double value;
    if (exponent == 0) {
        value = std::ldexp(static_cast<double>(fraction), -24);
    } else if (exponent == 31) {
        value = fraction == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    } else {
        value = std::ldexp(1.0 + fraction / 1024.0, exponent - 15);
    }
    return negative ? -value : value;
}

QString shapeText(const std::vector<qint64>& shape)
{
    QStringList parts;
    for (qint64 d : shape) {
        parts << QString::number(d);
    }
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

NpyArray::NpyArray(QString dtype, std::vector<qint64> shape, QByteArray buffer, qsizetype offset, qsizetype size)
    : m_dtype(std::move(dtype)), m_shape(std::move(shape)), m_buffer(std::move(buffer)), m_offset(offset), m_size(size)
{
}

qint64 NpyArray::elementCount() const
{
    qint64 count = 1;
    for (qint64 d : m_shape) {
        count *= d;
    }
    return count;
}

std::vector<float> NpyArray::toFloat32() const
{
    const qint64 count = elementCount();
    const char* p = data().data();
    std::vector<float> out(static_cast<std::size_t>(count));
    if (m_dtype == QLatin1String("<f2")) {
        for (qint64 i = 0; i < count; ++i) {
            out[i] = static_cast<float>(float16BitsToDouble(readLittleEndian<std::uint16_t>(p + 2 * i)));
        }
    } else if (m_dtype == QLatin1String("<f4")) {
        for (qint64 i = 0; i < count; ++i) {
            out[i] = readLittleEndian<float>(p + 4 * i);
        }
    } else if (m_dtype == QLatin1String("<f8")) {
        for (qint64 i = 0; i < count; ++i) {
            out[i] = static_cast<float>(readLittleEndian<double>(p + 8 * i));
        }
    } else {
        throw NpzFormatException(QStringLiteral("expected float array, got dtype %1").arg(m_dtype));
    }
    return out;
}

void NpyArray::requireScalar() const
{
    if (elementCount() != 1) {
        throw NpzFormatException(QStringLiteral("expected scalar, got shape %1").arg(shapeText(m_shape)));
    }
}

qint64 NpyArray::scalarInt() const
{
    requireScalar();
    const char* p = data().data();
    if (m_dtype == QLatin1String("<i4")) {
        return readLittleEndian<qint32>(p);
    }
    if (m_dtype == QLatin1String("<i8")) {
        return readLittleEndian<qint64>(p);
    }
    throw NpzFormatException(QStringLiteral("expected int scalar, got dtype %1").arg(m_dtype));
}

double NpyArray::scalarDouble() const
{
    requireScalar();
    const char* p = data().data();
    if (m_dtype == QLatin1String("<f2")) {
        return float16BitsToDouble(readLittleEndian<std::uint16_t>(p));
    }
    if (m_dtype == QLatin1String("<f4")) {
        return readLittleEndian<float>(p);
    }
    if (m_dtype == QLatin1String("<f8")) {
        return readLittleEndian<double>(p);
    }
    if (m_dtype == QLatin1String("<i4")) {
        return static_cast<double>(readLittleEndian<qint32>(p));
    }
    if (m_dtype == QLatin1String("<i8")) {
        return static_cast<double>(readLittleEndian<qint64>(p));
    }
    throw NpzFormatException(QStringLiteral("expected float scalar, got dtype %1").arg(m_dtype));
}

QString NpyArray::scalarString() const
{
    requireScalar();
    if (!m_dtype.startsWith(QLatin1String("<U"))) {
        throw NpzFormatException(QStringLiteral("expected unicode scalar, got dtype %1").arg(m_dtype));
    }
    const QByteArrayView bytes = data();
    std::vector<char32_t> codePoints;
    for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4) {
        const auto cp = readLittleEndian<std::uint32_t>(bytes.data() + i);
        if (cp == 0) {
            break;
        }
        codePoints.push_back(cp);
    }
    return QString::fromUcs4(codePoints.data(), static_cast<qsizetype>(codePoints.size()));
}

} // namespace qm
