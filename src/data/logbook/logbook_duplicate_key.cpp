#include "data/logbook/logbook_duplicate_key.h"

#include "domain/common/decimal_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace qm {

namespace {

char16_t codeUnit(QChar c) { return c.unicode(); }
char16_t codeUnit(char c) { return static_cast<unsigned char>(c); }

template <typename Text>
bool isAsciiText(Text text)
{
    return std::all_of(text.begin(), text.end(), [](auto c) { return codeUnit(c) < 0x80; });
}

QString upperCased(QStringView text) { return text.toString().toUpper(); }
QString upperCased(QLatin1StringView text) { return QString(text).toUpper(); }

void appendText(std::vector<char16_t>& out, const QString& text)
{
    const auto* const units = reinterpret_cast<const char16_t*>(text.utf16());
    out.insert(out.end(), units, units + text.size());
}

// "year-month-day|TAIL|departure|destination|hours", written straight after what out holds: an
// import makes one for every stored and every imported flight, and a text per part (the
// upper-cased tail, the hours) or a look-up of the calendar per part of the date costs several
// times as much as the rest.
template <typename Text>
void appendDuplicateKey(std::vector<char16_t>& out, QDate date, Text tail, Text departure, Text destination, double totalTime)
{
    // One look-up of the calendar for a valid date; year(), month() and day() each make one.
    int year = 0;
    int month = 0;
    int day = 0;
    if (date.isValid()) {
        date.getDate(&year, &month, &day);
    } else {
        year = date.year();
        month = date.month();
        day = date.day();
    }
    const qsizetype textSize = tail.size() + departure.size() + destination.size();
    if (textSize > 64 || !isAsciiText(tail)) {
        QString key = QStringLiteral("%1-%2-%3|").arg(year).arg(month).arg(day);
        key.append(upperCased(tail)).append(u'|').append(departure).append(u'|').append(destination).append(u'|');
        appendText(out, key.append(DecimalFormat::oneDecimal(totalTime)));
        return;
    }
    // Room for the parts but the texts: three numbers of at most 11 characters, the hours (a
    // short decimal, or DecimalFormat's text appended after), four bars and two dashes.
    const std::size_t before = out.size();
    out.resize(before + 128);
    char16_t* p = out.data() + before;
    const auto number = [&p](int value) {
        std::array<char, 12> digits{};
        const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        for (const char* d = digits.data(); d != end; ++d) {
            *p++ = static_cast<char16_t>(*d);
        }
    };
    const auto text = [&p](Text part, bool upper) {
        for (const auto c : part) {
            const char16_t u = codeUnit(c);
            // What toUpper gives for ASCII.
            *p++ = upper && u >= u'a' && u <= u'z' ? static_cast<char16_t>(u - (u'a' - u'A')) : u;
        }
    };
    number(year);
    *p++ = u'-';
    number(month);
    *p++ = u'-';
    number(day);
    *p++ = u'|';
    text(tail, true);
    *p++ = u'|';
    text(departure, false);
    *p++ = u'|';
    text(destination, false);
    *p++ = u'|';
    // The hours as DecimalFormat::oneDecimal writes them. The double nearest n/10, as nearly every
    // logbook's hours are, is n/10 to one decimal whichever way the binary value rounds.
    const double tenths = std::round(totalTime * 10.0);
    const bool shortHours = tenths >= 0.0 && tenths < 1'000'000.0 && tenths / 10.0 == totalTime;
    if (shortHours) {
        const int n = static_cast<int>(tenths);
        number(n / 10);
        *p++ = u'.';
        *p++ = static_cast<char16_t>(u'0' + n % 10);
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
    if (!shortHours) {
        appendText(out, DecimalFormat::oneDecimal(totalTime));
    }
}

template <typename Text>
QString duplicateKey(QDate date, Text tail, Text departure, Text destination, double totalTime)
{
    thread_local std::vector<char16_t> room;
    room.clear();
    appendDuplicateKey<Text>(room, date, tail, departure, destination, totalTime);
    return QString(reinterpret_cast<const QChar*>(room.data()), static_cast<qsizetype>(room.size()));
}

} // namespace

QString LogbookDuplicateKey::of(QDate date, const QString& tail, const QString& departure, const QString& destination, double totalTime)
{
    return duplicateKey<QStringView>(date, tail, departure, destination, totalTime);
}

QString LogbookDuplicateKey::of(QDate date, QLatin1StringView tail, QLatin1StringView departure, QLatin1StringView destination,
                                double totalTime)
{
    return duplicateKey<QLatin1StringView>(date, tail, departure, destination, totalTime);
}

void LogbookDuplicateKey::append(std::vector<char16_t>& out, QDate date, QStringView tail, QStringView departure, QStringView destination,
                                 double totalTime)
{
    appendDuplicateKey<QStringView>(out, date, tail, departure, destination, totalTime);
}

void LogbookDuplicateKey::append(std::vector<char16_t>& out, QDate date, QLatin1StringView tail, QLatin1StringView departure,
                                 QLatin1StringView destination, double totalTime)
{
    appendDuplicateKey<QLatin1StringView>(out, date, tail, departure, destination, totalTime);
}

} // namespace qm
