#include "source_tokens.h"

#include <cmath>

namespace qm::datapack {

QString SourceTokens::rest(qsizetype first) const
{
    QByteArray joined;
    for (qsizetype i = first; i < m_tokens.size(); ++i) {
        if (!joined.isEmpty()) {
            joined += ' ';
        }
        joined += m_tokens.at(i);
    }
    // The files are Latin-1 (their copyright sign is one byte).
    return QString::fromLatin1(joined);
}

std::optional<double> SourceTokens::number(qsizetype i) const
{
    if (i >= m_tokens.size()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = m_tokens.at(i).toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<int> SourceTokens::integer(qsizetype i) const
{
    if (i >= m_tokens.size()) {
        return std::nullopt;
    }
    bool ok = false;
    const int value = m_tokens.at(i).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString readFormatHeader(SourceLines& lines, int expectedVersion)
{
    QByteArray line;
    // The first line says which machine wrote the file; blank lines may precede it.
    do {
        if (!lines.next(line)) {
            throw SourceError(lines.where() + QStringLiteral("empty file"));
        }
    } while (line.trimmed().isEmpty());
    // Then the version line; some files leave the machine line empty.
    const QByteArray origin = line.trimmed();
    if (origin == "I" || origin == "A") {
        if (!lines.next(line)) {
            throw SourceError(lines.where() + QStringLiteral("missing version line"));
        }
    }
    const SourceTokens tokens(line);
    if (tokens.size() == 0 || tokens.integer(0) != expectedVersion) {
        throw SourceError(lines.where() + QStringLiteral("expected format version %1").arg(expectedVersion));
    }
    return tokens.rest(1);
}

} // namespace qm::datapack
