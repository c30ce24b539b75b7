#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

namespace qm {

// The value of an IEEE 754 half-precision number given by its 16 bits.
double float16BitsToDouble(std::uint16_t bits);

// One decoded NumPy array: its dtype text as written in the header ("<f4"), its shape (empty for
// a scalar) and a view of its little-endian data bytes inside the decoded entry (no copy).
class NpyArray {
public:
    // buffer holds the whole entry; the data are size bytes from offset.
    NpyArray(QString dtype, std::vector<qint64> shape, QByteArray buffer, qsizetype offset, qsizetype size);

    const QString& dtype() const { return m_dtype; }
    const std::vector<qint64>& shape() const { return m_shape; }
    QByteArrayView data() const { return QByteArrayView(m_buffer).sliced(m_offset, m_size); }

    // The product of the dimensions; 1 for a scalar.
    qint64 elementCount() const;

    // A new array of elementCount() floats; only the float dtypes convert. Throws NpzFormatException.
    std::vector<float> toFloat32() const;

    // The one value of a one-element array. Throw NpzFormatException.
    double scalarDouble() const;
    qint64 scalarInt() const;
    QString scalarString() const;

private:
    void requireScalar() const;

    QString m_dtype;
    std::vector<qint64> m_shape;
    QByteArray m_buffer;
    qsizetype m_offset;
    qsizetype m_size;
};

// The shape as a bracketed list, "[8192, 4097]"; used in messages.
QString shapeText(const std::vector<qint64>& shape);

} // namespace qm
