#include "core/utils/output_text.h"

namespace qm {
namespace {

bool keptControl(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r'; }

} // namespace

QString OutputText::clean(const QString& text)
{
    const qsizetype size = text.size();
    const QChar* chars = text.constData();
    // Most texts hold nothing to remove: they are returned as they are, without a copy.
    qsizetype i = 0;
    for (; i < size; ++i) {
        const char16_t c = chars[i].unicode();
        if ((c < 0x20 && !keptControl(c)) || c == 0xFFFE || c == 0xFFFF || QChar::isSurrogate(c)) {
            break;
        }
    }
    if (i == size) {
        return text;
    }
    QString out;
    out.reserve(size);
    out.append(chars, i);
    for (; i < size; ++i) {
        const char16_t c = chars[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(chars[i + 1].unicode())) {
            out.append(chars[i]);
            out.append(chars[++i]);
            continue;
        }
        if ((c < 0x20 && !keptControl(c)) || c == 0xFFFE || c == 0xFFFF || QChar::isSurrogate(c)) {
            continue;
        }
        out.append(chars[i]);
    }
    return out;
}

} // namespace qm
