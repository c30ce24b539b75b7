#pragma once

#include <QString>

namespace qm {

// Text from outside (typed, imported, downloaded) made valid for the file it is written into:
// a control character or half a surrogate pair that survived an import would make an XML file
// unreadable, and shows as boxes or cuts a CSV or PDF reader's text short.
class OutputText {
public:
    // What XML 1.0 can hold, and so a CSV field or a PDF page: controls other than tab, line
    // feed and carriage return, lone surrogates and the non-characters U+FFFE and U+FFFF
    // removed. Escaping is the writer's.
    static QString clean(const QString& text);
};

} // namespace qm
