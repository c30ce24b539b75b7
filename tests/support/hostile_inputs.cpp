/*
 * Builds inputs whose shape strains a parser, each from a size or literal the caller picks. All
 * are returned as text or bytes in memory except the zeros archive, which goes straight to a file.
 * The three NumPy builders share npyVersion2 for the framing and vary only the header, the data or
 * the declared length.
 */
#include "support/hostile_inputs.h"

#include "domain/waypoints/share_envelope.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>

#include <algorithm>
#include <cmath>

namespace qm::test {
namespace {

QByteArray npyVersion2(const QByteArray& header, const QByteArray& data)
{
    // The explicit length 8 keeps the final zero byte, at which a plain C string would end.
    QByteArray bytes("\x93NUMPY\x02\x00", 8);
    const quint32 length = static_cast<quint32>(header.size());
    for (int i = 0; i < 4; ++i) {
        // The length goes out lowest byte first: 300 becomes 2C 01 00 00. It fills bytes 8 to 11,
        // and the header text starts at byte 12.
        bytes.append(static_cast<char>((length >> (8 * i)) & 0xFF));
    }
    return bytes + header + data;
}

} // namespace

QString repeatedApproachColumnsCsv(int columns, int rows)
{
    QString text = QStringLiteral("Date,Aircraft ID,Total Time");
    text.reserve(columns * 10 + rows * 30);
    for (int i = 0; i < columns; ++i) {
        text += QStringLiteral(",Approach1");
    }
    text += u'\n';
    for (int r = 0; r < rows; ++r) {
        // Each row has five cells however many columns the header names, so the text grows with
        // columns plus rows, not with their product. The empty fourth cell leaves the first
        // approach column blank.
        text += QStringLiteral("2024-01-02,N1,1.5,,ILS 28R\n");
    }
    return text;
}

QByteArray manyDimensionsNpy(int dimensions)
{
    QByteArray header("{'descr': '<f4', 'fortran_order': False, 'shape': (");
    header.reserve(header.size() + dimensions * 3 + 8);
    for (int i = 0; i < dimensions; ++i) {
        header.append("1, ");
    }
    header.append("), }\n");
    // A product of ones is one, so four data bytes match the shape at any number of dimensions.
    return npyVersion2(header, QByteArray(4, '\0'));
}

QByteArray hugeHeaderLengthNpy(quint32 declaredLength)
{
    QByteArray bytes = npyVersion2("{'descr': '<f4', 'fortran_order': False, 'shape': (1,), }\n", QByteArray(4, '\0'));
    for (int i = 0; i < 4; ++i) {
        // Overwrites the true length written by npyVersion2 and leaves the header and data as they
        // were.
        bytes[8 + i] = static_cast<char>((declaredLength >> (8 * i)) & 0xFF);
    }
    return bytes;
}

QByteArray tinyEntriesNpz(int entries)
{
    // The empty shape means a single value without dimensions, hence four data bytes.
    const QByteArray entry = npyVersion2("{'descr': '<f4', 'fortran_order': False, 'shape': (), }\n", QByteArray(4, '\0'));
    QByteArray archive;
    QBuffer buffer(&archive);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    for (int i = 0; i < entries; ++i) {
        QuaZipFile file(&zip);
        // The last two zeros are the compression method and level, which store the entry as it is.
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("a%1.npy").arg(i)), nullptr, 0, 0, 0);
        file.write(entry);
        file.close();
    }
    // Closing writes the ZIP directory into the buffer, so the archive is complete only after
    // this.
    zip.close();
    return archive;
}

QString longDigitRunMetar(int digits)
{
    // Three digits give "KABC 121853Z 111/ASM".
    return QStringLiteral("KABC 121853Z ") + QString(digits, u'1') + QStringLiteral("/ASM");
}

QString shareTokenWithNote(int noteBytes)
{
    const QByteArray json = "{\"t\":\"wpt\",\"d\":{\"n\":\"HOSTILE\",\"la\":37.5,\"lo\":-122.25,\"m\":\"" + QByteArray(noteBytes, 'n') + "\"}}";
    // The checksum covers the raw JSON, not its base64 form, so it matches the payload and the
    // long note gets past a checksum test.
    return QStringLiteral("QM1.") + QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + u'.' + ShareEnvelope::crc32Hex(json);
}

QString ringOfVertices(int vertices)
{
    QString text = QStringLiteral("{\"type\":\"Polygon\",\"coordinates\":[[");
    text.reserve(vertices * 24 + 64);
    // Whole-degree positions keep the text quick to build; only its shape matters here.
    for (int i = 0; i < vertices; ++i) {
        if (i > 0) {
            text += u',';
        }
        text += u'[';
        // Longitude runs from -180 to 179 and latitude rises by one after each 360 positions:
        // position 0 is [-180,-90], position 361 is [-179,-89]. Positions repeat after 64,800.
        text += QString::number(i % 360 - 180);
        text += u',';
        text += QString::number(i / 360 % 180 - 90);
        text += u']';
    }
    text += QStringLiteral("]]}");
    return text;
}

QByteArray dataManifestWithFileSize(const QByteArray& sizeLiteral)
{
    // The literal is inserted without quotes, so a parser reads it as a number; it must be a valid
    // JSON number for the rest to parse.
    return R"({"version":"2601","generated":"2026-01-01T00:00:00Z","effective_date":"2026-01-22T09:01:00Z",)"
           R"("expiration_date":"2026-02-19T09:01:00Z","files":{"aviation_database":{"filename":"aviation.db",)"
           R"("size_bytes":)" + sizeLiteral + R"(,"sha256":"00"}}})";
}

QByteArray platesManifestWithBundleSize(const QByteArray& sizeLiteral)
{
    return R"({"version":"2601","generated":"2026-01-01T00:00:00Z","effective_date":"2026-01-22","download_base_url":"x",)"
           R"("bundles":{"CA":{"state":"CA","filename":"CA_plates.zip","size_bytes":)" + sizeLiteral +
           R"(,"sha256":"","airport_count":1,"plate_count":1}}})";
}

QByteArray versionsListOf(int entries)
{
    QByteArray text = R"({"latest":"v0","versions":[)";
    text.reserve(entries * 96 + 64);
    for (int i = 0; i < entries; ++i) {
        // The comma precedes every entry but the first, so zero entries still give valid JSON with
        // an empty list.
        text += (i ? "," : "") + QByteArray(R"({"version":"v)") + QByteArray::number(i) +
                R"(","effective_date":"2026-01-22T09:01:00Z","expiration_date":"2026-02-19T09:01:00Z"})";
    }
    return text + "]}";
}

// Columns a and b give r(a,b) AS (SELECT 0,0 UNION ALL SELECT a + 1,b + 1 FROM r). Nothing limits
// the recursion, so a reader gets rows until it stops asking. Names go in unquoted, so they must
// be plain identifiers, and at least one column is needed.
QString endlessViewSql(const QString& name, const QStringList& columns)
{
    QStringList seeds;
    QStringList steps;
    for (const QString& column : columns) {
        seeds << QStringLiteral("0");
        steps << column + QStringLiteral(" + 1");
    }
    return QStringLiteral("CREATE VIEW %1 AS WITH RECURSIVE r(%2) AS (SELECT %3 UNION ALL SELECT %4 FROM r) SELECT * FROM r;")
        .arg(name, columns.join(QLatin1Char(',')), seeds.join(QLatin1Char(',')), steps.join(QLatin1Char(',')));
}

void writeZeroBombZip(const QString& path, qint64 bytes)
{
    QuaZip zip(path);
    zip.open(QuaZip::mdCreate);
    QuaZipFile index(&zip);
    index.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("index.json")));
    index.write(R"({"airports":{"KSFO":{"plates":[{"pdf_name":"bomb.pdf"}]}}})");
    // An archive takes one open entry at a time, so the index is closed before the next one
    // starts.
    index.close();
    QuaZipFile bomb(&zip);
    // Default settings compress this entry, unlike those of tinyEntriesNpz, which is what keeps
    // the file small.
    bomb.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("KSFO/bomb.pdf")));
    const QByteArray zeros(1024 * 1024, '\0');
    // Writes blocks of 1 MiB, so memory use stays flat whatever the size. For 2.5 MiB the writes
    // are 1, 1 and 0.5 MiB; zero bytes leaves an empty entry.
    for (qint64 left = bytes; left > 0; left -= zeros.size()) {
        bomb.write(zeros.constData(), std::min<qint64>(left, zeros.size()));
    }
    bomb.close();
    zip.close();
}

} // namespace qm::test
