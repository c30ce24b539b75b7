#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace qm {

// The six-bit DLAC character set in which FIS-B sends its text products.
class FisbDlac {
public:
    // Four codes per three bytes, most significant bits first; a remainder of one or two bytes
    // gives one or two codes. Code 28 (tabulation) and the code k after it give k blanks.
    static QString decode(QByteArrayView bytes);
    // The text up to its first ETX, split at record separators, each piece trimmed of blanks,
    // tabs and line feeds; empty pieces are dropped.
    static QStringList records(const QString& text);
};

} // namespace qm
