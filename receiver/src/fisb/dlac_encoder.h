#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qm::receiver {

// Writes text in the 6-bit alphabet FIS-B text products are broadcast in: four characters in
// three bytes, letters upper case, records apart by the record separator and the text closed by
// the end-of-text code. A run of blanks goes as a tabulation and its count; a character the
// alphabet lacks goes as a blank.
class DlacEncoder {
public:
    static QByteArray encode(const QString& text);
    // Records in order, each closed by a record separator, the last by end of text.
    static QByteArray encodeRecords(const QStringList& records);
    // The 6-bit code of one character (a blank for one the alphabet lacks).
    static unsigned code(QChar c);
};

} // namespace qm::receiver
