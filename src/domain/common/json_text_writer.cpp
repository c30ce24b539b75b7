/*
 * Builds JSON text by appending straight to one string, with no tree in between. Every value, key
 * and opening bracket first calls beforeValue(), which decides on the comma from a stack holding
 * one flag per open container. Callers must close containers in the reverse order of opening and
 * write one value after each key, since the calls are not checked against each other.
 */
#include "domain/common/json_text_writer.h"

#include "core/utils/number_text.h"

#include <cmath>
#include <stdexcept>

namespace qm {

JsonTextWriter& JsonTextWriter::beginObject()
{
    beforeValue();
    m_text += u'{';
    // Pushed only after beforeValue() has settled the comma in the enclosing container, whose flag
    // is then the last one.
    m_first.push_back(true);
    return *this;
}

JsonTextWriter& JsonTextWriter::endObject()
{
    m_text += u'}';
    m_first.pop_back();
    return *this;
}

JsonTextWriter& JsonTextWriter::beginArray()
{
    beforeValue();
    m_text += u'[';
    m_first.push_back(true);
    return *this;
}

JsonTextWriter& JsonTextWriter::endArray()
{
    m_text += u']';
    m_first.pop_back();
    return *this;
}

JsonTextWriter& JsonTextWriter::key(QStringView name)
{
    beforeValue();
    appendEscaped(m_text, name);
    m_text += u':';
    // The key has already taken the comma, so the value after it must not add another: a second
    // member b with value 2 becomes ,"b":2.
    m_afterKey = true;
    return *this;
}

JsonTextWriter& JsonTextWriter::value(QStringView text)
{
    beforeValue();
    appendEscaped(m_text, text);
    return *this;
}

JsonTextWriter& JsonTextWriter::value(qint64 integer)
{
    beforeValue();
    m_text += QString::number(integer);
    return *this;
}

JsonTextWriter& JsonTextWriter::value(double number)
{
    // Checked before anything is appended, so a throw leaves the text and the comma state as they
    // were.
    if (!std::isfinite(number)) {
        throw std::invalid_argument("JSON cannot hold a number that is not finite");
    }
    beforeValue();
    // Negative zero keeps its sign, as the checksummed share payloads write it.
    m_text += number == 0.0 && std::signbit(number) ? QStringLiteral("-0.0") : NumberText::formatReal(number);
    return *this;
}

JsonTextWriter& JsonTextWriter::value(bool flag)
{
    beforeValue();
    m_text += flag ? QStringLiteral("true") : QStringLiteral("false");
    return *this;
}

JsonTextWriter& JsonTextWriter::null()
{
    beforeValue();
    m_text += QStringLiteral("null");
    return *this;
}

void JsonTextWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // With no container open, as for the outermost value, there is no flag and no comma.
    if (!m_first.empty()) {
        if (!m_first.back()) {
            m_text += u',';
        }
        m_first.back() = false;
    }
}

void JsonTextWriter::appendEscaped(QString& out, QStringView text)
{
    out += u'"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\b': out += QStringLiteral("\\b"); break;
        case u'\f': out += QStringLiteral("\\f"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        default:
            if (u < 0x20) {
                out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
            } else {
                out += c;
            }
        }
    }
    out += u'"';
}

} // namespace qm
