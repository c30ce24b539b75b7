#pragma once

#include <QByteArrayView>
#include <QJsonValue>
#include <QLatin1StringView>

#include <optional>
#include <span>
#include <vector>

namespace qm {

// A few top-level members of a stored JSON object, read straight from its UTF-8 text without
// building the whole object: the logbook import reads five fields of every stored entry, and a
// whole QJsonDocument per entry costs more than the rest of the import's reading.
//
// Only the plain form this system writes is read here (a compact object of ASCII texts without
// escapes, numbers without exponents, no blanks); anything else answers none, and the caller
// parses the text with QJsonDocument. A value read here is the value QJsonDocument would give.
class CompactJsonMembers {
public:
    // The values of the named members (Undefined for a member the object lacks), or none when
    // the text is not in the plain form or a named member is an object, a list or given twice.
    static std::optional<std::vector<QJsonValue>> read(QByteArrayView json, std::span<const QLatin1StringView> keys);
    // The named members' values as the text spells them (a text with its quotes), views into
    // json; an empty view for a member the object lacks. None when the text is not in the plain
    // form or a named member is an object, a list or given twice; a whole number of more than 15
    // digits, which read() refuses, is spelled.
    static std::optional<std::vector<QByteArrayView>> spellings(QByteArrayView json, std::span<const QLatin1StringView> keys);
};

} // namespace qm
