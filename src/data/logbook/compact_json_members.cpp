#include "data/logbook/compact_json_members.h"

#include <QtGlobal>

#include <charconv>
#include <cstring>

namespace qm {
namespace {

// Deeper than anything this system writes: such a text is left to QJsonDocument.
constexpr int kPlainJsonMaxDepth = 32;
// Whole numbers of up to 15 digits are the same as a qint64 and as a double.
constexpr qsizetype kPlainJsonMaxWholeDigits = 15;

class PlainJsonScanner {
public:
    explicit PlainJsonScanner(QByteArrayView text) : m_p(text.data()), m_end(text.data() + text.size()) {}

    bool atEnd() const { return m_p == m_end; }
    const char* position() const { return m_p; }
    bool take(char c)
    {
        if (m_p != m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }
    bool peek(char c) const { return m_p != m_end && *m_p == c; }

    // A text of printable ASCII without escapes; its characters between the quotes.
    bool string(QByteArrayView* out)
    {
        if (!take('"')) {
            return false;
        }
        const char* start = m_p;
        // Eight characters a step while none of them ends the text or is refused: nearly all of a
        // stored entry is texts, and one test a character costs the scan of 10,000 entries most
        // of its time. Any word with such a character is left to the loop below, which decides.
        constexpr quint64 ones = 0x0101010101010101ULL;
        constexpr quint64 highBits = 0x8080808080808080ULL;
        while (m_end - m_p >= 8) {
            quint64 word = 0;
            std::memcpy(&word, m_p, sizeof word);
            const quint64 quotes = word ^ (ones * '"');
            const quint64 backslashes = word ^ (ones * '\\');
            // A byte's high bit set where it is zero (a quote, a backslash), below 0x20 or
            // non-ASCII; a byte above one of those may be marked too, which only ends the step.
            const quint64 found = (((quotes - ones) & ~quotes) | ((backslashes - ones) & ~backslashes)
                                   | ((word - ones * 0x20) & ~word) | word) & highBits;
            if (found != 0) {
                break;
            }
            m_p += 8;
        }
        for (; m_p != m_end; ++m_p) {
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                *out = QByteArrayView(start, m_p - start);
                ++m_p;
                return true;
            }
            if (c < 0x20 || c >= 0x80 || c == '\\') {
                return false;
            }
        }
        return false;
    }

    // A number as JSON spells it, without an exponent.
    bool number(QJsonValue* out)
    {
        const char* start = m_p;
        take('-');
        const char* digits = m_p;
        if (take('0')) {
            // No leading zeros.
        } else if (m_p != m_end && *m_p >= '1' && *m_p <= '9') {
            skipDigits();
        } else {
            return false;
        }
        const qsizetype wholeDigits = m_p - digits;
        bool fraction = false;
        if (take('.')) {
            fraction = true;
            const char* fractionStart = m_p;
            skipDigits();
            if (m_p == fractionStart) {
                return false;
            }
        }
        if (peek('e') || peek('E')) {
            return false;
        }
        if (!out) {
            return true;
        }
        if (!fraction) {
            if (wholeDigits > kPlainJsonMaxWholeDigits) {
                return false;
            }
            qint64 whole = 0;
            const auto [end, error] = std::from_chars(start, m_p, whole);
            if (error != std::errc() || end != m_p) {
                return false;
            }
            *out = QJsonValue(whole);
            return true;
        }
        // Both this and Qt's reader round the decimal to the nearest double.
        double real = 0;
        const auto [end, error] = std::from_chars(start, m_p, real);
        if (error != std::errc() || end != m_p) {
            return false;
        }
        *out = QJsonValue(real);
        return true;
    }

    bool word(QByteArrayView spelled)
    {
        if (m_end - m_p < spelled.size() || QByteArrayView(m_p, spelled.size()) != spelled) {
            return false;
        }
        m_p += spelled.size();
        return true;
    }

    // A value of any kind, read into out when given (objects and lists are only stepped over,
    // and answer false when out is given).
    bool value(int depth, QJsonValue* out)
    {
        if (m_p == m_end) {
            return false;
        }
        switch (*m_p) {
        case '"': {
            QByteArrayView text;
            if (!string(&text)) {
                return false;
            }
            if (out) {
                *out = QJsonValue(QString::fromLatin1(text.data(), text.size()));
            }
            return true;
        }
        case '{': return !out && object(depth + 1);
        case '[': return !out && list(depth + 1);
        case 't': return setIf(word("true"), out, QJsonValue(true));
        case 'f': return setIf(word("false"), out, QJsonValue(false));
        case 'n': return setIf(word("null"), out, QJsonValue(QJsonValue::Null));
        default: return number(out);
        }
    }

    // Steps over an object whose opening brace is next.
    bool object(int depth)
    {
        if (depth > kPlainJsonMaxDepth || !take('{')) {
            return false;
        }
        if (take('}')) {
            return true;
        }
        do {
            QByteArrayView key;
            if (!string(&key) || !take(':') || !value(depth, nullptr)) {
                return false;
            }
        } while (take(','));
        return take('}');
    }

private:
    static bool setIf(bool read, QJsonValue* out, QJsonValue value)
    {
        if (read && out) {
            *out = std::move(value);
        }
        return read;
    }

    void skipDigits()
    {
        while (m_p != m_end && *m_p >= '0' && *m_p <= '9') {
            ++m_p;
        }
    }

    bool list(int depth)
    {
        if (depth > kPlainJsonMaxDepth || !take('[')) {
            return false;
        }
        if (take(']')) {
            return true;
        }
        do {
            if (!value(depth, nullptr)) {
                return false;
            }
        } while (take(','));
        return take(']');
    }

    const char* m_p;
    const char* m_end;
};

} // namespace

std::optional<std::vector<QByteArrayView>> CompactJsonMembers::spellings(QByteArrayView json, std::span<const QLatin1StringView> keys)
{
    std::vector<QByteArrayView> spelled(keys.size());
    // Which named members were met, a bit each while they fit in one word (a read of a handful
    // of members per entry, for thousands of entries, rather than a list made each time).
    std::vector<bool> seenMany;
    quint64 seenFew = 0;
    const bool few = keys.size() <= 64;
    if (!few) {
        seenMany.assign(keys.size(), false);
    }
    const auto seen = [&](std::size_t i) { return few ? ((seenFew >> i) & 1U) != 0 : static_cast<bool>(seenMany[i]); };
    PlainJsonScanner scanner(json);
    if (!scanner.take('{')) {
        return std::nullopt;
    }
    if (!scanner.take('}')) {
        do {
            QByteArrayView key;
            if (!scanner.string(&key) || !scanner.take(':')) {
                return std::nullopt;
            }
            std::size_t wanted = keys.size();
            for (std::size_t i = 0; i < keys.size(); ++i) {
                // The first character before the rest: most members differ there.
                if (keys[i].size() == key.size()
                    && (key.isEmpty()
                        || (keys[i].data()[0] == key.data()[0] && std::memcmp(keys[i].data(), key.data(), static_cast<std::size_t>(key.size())) == 0))) {
                    wanted = i;
                    break;
                }
            }
            if (wanted == keys.size()) {
                if (!scanner.value(1, nullptr)) {
                    return std::nullopt;
                }
                continue;
            }
            // A member given twice is left to QJsonDocument's rule; an object or a list is not
            // read here.
            const char* start = scanner.position();
            if (seen(wanted) || scanner.peek('{') || scanner.peek('[') || !scanner.value(1, nullptr)) {
                return std::nullopt;
            }
            spelled[wanted] = QByteArrayView(start, scanner.position() - start);
            if (few) {
                seenFew |= quint64(1) << wanted;
            } else {
                seenMany[wanted] = true;
            }
        } while (scanner.take(','));
        if (!scanner.take('}')) {
            return std::nullopt;
        }
    }
    if (!scanner.atEnd()) {
        return std::nullopt;
    }
    return spelled;
}

std::optional<std::vector<QJsonValue>> CompactJsonMembers::read(QByteArrayView json, std::span<const QLatin1StringView> keys)
{
    const std::optional<std::vector<QByteArrayView>> spelled = spellings(json, keys);
    if (!spelled) {
        return std::nullopt;
    }
    std::vector<QJsonValue> values(keys.size(), QJsonValue(QJsonValue::Undefined));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if ((*spelled)[i].isEmpty()) {
            continue;
        }
        PlainJsonScanner scanner((*spelled)[i]);
        if (!scanner.value(1, &values[i]) || !scanner.atEnd()) {
            return std::nullopt;
        }
    }
    return values;
}

} // namespace qm
