/*
 * Reads text sources through zlib and tallies the rows that their readers leave out. Each
 * successful next() moves the line number on, where() turns it into a message prefix, and
 * RowProblems uses that prefix once the malformed rows pass their bound. Files that cannot be
 * opened or read and lines that are too long all end in a SourceError.
 */
#include "source_lines.h"

#include <QFileInfo>
#include <QStringList>

#include <zlib.h>

namespace qm::datapack {

namespace {
constexpr int kMaxLine = 64 * 1024;
}

SourceLines::SourceLines(const QString& path) : m_path(path)
{
    // gzopen reads plain files as they are, so excerpts in tests need not be compressed.
    m_file = gzopen(QFile::encodeName(path).constData(), "rb");
    if (!m_file) {
        throw SourceError(QStringLiteral("Cannot open source file ") + path);
    }
    gzbuffer(static_cast<gzFile>(m_file), 256 * 1024);
}

SourceLines::~SourceLines()
{
    if (m_file) {
        gzclose(static_cast<gzFile>(m_file));
    }
}

bool SourceLines::next(QByteArray& line)
{
    line.resize(kMaxLine + 2);
    char* got = gzgets(static_cast<gzFile>(m_file), line.data(), kMaxLine + 2);
    if (!got) {
        // gzgets returns null both at the end and on a read error; only gzerror tells them apart,
        // so a damaged file is not taken for a short one.
        int code = Z_OK;
        const char* message = gzerror(static_cast<gzFile>(m_file), &code);
        if (code != Z_OK && code != Z_STREAM_END) {
            throw SourceError(where() + QStringLiteral("cannot be read: ") + QString::fromUtf8(message));
        }
        line.clear();
        return false;
    }
    ++m_lineNumber;
    qsizetype n = static_cast<qsizetype>(qstrlen(got));
    // The buffer lets gzgets take 65537 bytes, one over the limit, so a long line is caught here
    // instead of coming back in two halves. The line ending counts towards the limit.
    if (n > kMaxLine) {
        throw SourceError(where() + QStringLiteral("line longer than %1 bytes").arg(kMaxLine));
    }
    while (n > 0 && (got[n - 1] == '\n' || got[n - 1] == '\r')) {
        --n;
    }
    line.resize(n);
    return true;
}

QString SourceLines::where() const
{
    return QFileInfo(m_path).fileName() + QLatin1Char(':') + QString::number(m_lineNumber) + QStringLiteral(": ");
}

void RowProblems::malformed(const SourceLines& lines, const QString& why)
{
    ++m_malformed;
    // With the default bound of 100, the 101st malformed row throws.
    if (m_malformed > m_bound) {
        throw SourceError(lines.where() + why + QStringLiteral(" (more than %1 malformed rows in this file)").arg(m_bound));
    }
}

int RowProblems::leftOutCount(const QString& reason) const
{
    const auto it = m_leftOut.find(reason);
    return it == m_leftOut.end() ? 0 : it->second;
}

QString RowProblems::summary() const
{
    QStringList parts{QStringLiteral("%1 malformed").arg(m_malformed)};
    for (const auto& [reason, count] : m_leftOut) {
        parts.append(QStringLiteral("%1 %2").arg(count).arg(reason));
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace qm::datapack
