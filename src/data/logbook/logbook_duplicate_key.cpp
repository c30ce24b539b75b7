#include "data/logbook/logbook_duplicate_key.h"

#include "domain/common/decimal_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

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

// "year-month-day|TAIL|departure|destination|hours", written into one text: an import makes one
// for every stored and every imported flight, and a text per part (the upper-cased tail, the
// hours) or a look-up of the calendar per part of the date costs several times as much as the
// rest.
template <typename Text>
QString buildDuplicateKey(QDate date, Text tail, Text departure, Text destination, double totalTime)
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
    // The parts but the texts: three numbers of at most 11 characters, the hours (a short
    // decimal, or DecimalFormat's text appended after), four bars and two dashes.
    std::array<char16_t, 128> room{};
    const qsizetype textSize = tail.size() + departure.size() + destination.size();
    if (textSize > 64 || !isAsciiText(tail)) {
        QString key = QStringLiteral("%1-%2-%3|").arg(year).arg(month).arg(day);
        key.append(upperCased(tail)).append(u'|').append(departure).append(u'|').append(destination).append(u'|');
        return key.append(DecimalFormat::oneDecimal(totalTime));
    }
    char16_t* p = room.data();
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
    if (tenths >= 0.0 && tenths < 1'000'000.0 && tenths / 10.0 == totalTime) {
        const int n = static_cast<int>(tenths);
        number(n / 10);
        *p++ = u'.';
        *p++ = static_cast<char16_t>(u'0' + n % 10);
        return QString(reinterpret_cast<const QChar*>(room.data()), p - room.data());
    }
    return QString(reinterpret_cast<const QChar*>(room.data()), p - room.data()).append(DecimalFormat::oneDecimal(totalTime));
}

} // namespace

QString LogbookDuplicateKey::of(QDate date, const QString& tail, const QString& departure, const QString& destination, double totalTime)
{
    return buildDuplicateKey<QStringView>(date, tail, departure, destination, totalTime);
}

QString LogbookDuplicateKey::of(QDate date, QLatin1StringView tail, QLatin1StringView departure, QLatin1StringView destination,
                                double totalTime)
{
    return buildDuplicateKey<QLatin1StringView>(date, tail, departure, destination, totalTime);
}

} // namespace qm
