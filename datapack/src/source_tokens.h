#pragma once

#include "source_lines.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace qm::datapack {

// A source row split at white space, with checked number readers.
class SourceTokens {
public:
    explicit SourceTokens(const QByteArray& line) : m_tokens(line.simplified().split(' '))
    {
        if (m_tokens.size() == 1 && m_tokens.front().isEmpty()) {
            m_tokens.clear();
        }
    }

    qsizetype size() const { return m_tokens.size(); }
    const QByteArray& at(qsizetype i) const { return m_tokens.at(i); }
    QString text(qsizetype i) const { return QString::fromLatin1(m_tokens.at(i)); }
    // The tokens from `first` on, joined by single blanks (names with spaces).
    QString rest(qsizetype first) const;
    std::optional<double> number(qsizetype i) const;
    std::optional<int> integer(qsizetype i) const;

private:
    QList<QByteArray> m_tokens;
};

// Reads the two header lines ("I" or "A", then the version and copyright) and checks the version.
// Returns the copyright line, which names the data cycle.
QString readFormatHeader(SourceLines& lines, int expectedVersion);

} // namespace qm::datapack
