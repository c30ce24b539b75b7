#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <stdexcept>

namespace qm::datapack {

// A source file that cannot be read or holds more malformed rows than the bound allows.
class SourceError : public std::runtime_error {
public:
    explicit SourceError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Reads a gzip (or plain) text file line by line, keeping the line number for errors. Lines are
// bounded: a longer one is an error of the file, not a reason to grow without limit.
class SourceLines {
public:
    explicit SourceLines(const QString& path);
    ~SourceLines();
    SourceLines(const SourceLines&) = delete;
    SourceLines& operator=(const SourceLines&) = delete;

    // The next line without its line ending; false at the end of the file.
    bool next(QByteArray& line);
    qint64 lineNumber() const { return m_lineNumber; }
    const QString& path() const { return m_path; }
    // "apt.dat.gz:123: " for messages.
    QString where() const;

private:
    QString m_path;
    void* m_file = nullptr;
    qint64 m_lineNumber = 0;
};

// Rows a reader left out, by reason. A malformed row (one the format does not allow) counts
// against the bound; rows the source gets wrong in substance (bad coordinates, duplicates,
// zero-length runways) are counted without one.
class RowProblems {
public:
    explicit RowProblems(int malformedBound = 100) : m_bound(malformedBound) {}

    // Counts a malformed row; throws SourceError naming the file and line beyond the bound.
    void malformed(const SourceLines& lines, const QString& why);
    void leftOut(const QString& reason) { ++m_leftOut[reason]; }

    int malformedCount() const { return m_malformed; }
    int leftOutCount(const QString& reason) const;
    const std::map<QString, int>& leftOut() const { return m_leftOut; }
    // "12 malformed, 3 bad coordinates, …" for the progress lines.
    QString summary() const;

private:
    int m_bound;
    int m_malformed = 0;
    std::map<QString, int> m_leftOut;
};

} // namespace qm::datapack
