/*
 * Reads one raw report into a Metar in a single forward pass. parse() splits the text into groups,
 * finds the station behind an optional leading report word and hands over to parseTokens(), which
 * reads the time and then gives each later group to the first branch whose test accepts it. The
 * small readers return nothing for text they can't read, so a bad group costs its own field and
 * not the report. No state is kept between calls except the compiled patterns.
 */
#include "data/adsb/metar_parser.h"

#include "data/adsb/report_tokens.h"

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <exception>

namespace qm {

namespace {

constexpr double kKnotsPerMetreSecond = 1.943844;

// Digits only: a group's numbers are never signed or spaced.
std::optional<int> digits(QStringView text)
{
    // An empty text is unreadable, not zero, and six digits at most keep the value below
    // 1,000,000, so the int can't overflow.
    if (text.isEmpty() || text.size() > 6) {
        return std::nullopt;
    }
    int value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// The date-time of day, hour and minute in a month, overflowing into the next month the way a
// calendar count does (a 31st in a 30-day month is the 1st of the next).
QDateTime inMonth(int year, int month, int day, int hour, int minute)
{
    // parseTime() passes month 0 for the month before January, which becomes December of the year
    // before.
    while (month < 1) {
        month += 12;
        --year;
    }
    // Counting on from the 1st also carries odd hours and minutes: 24:00 on the 5th is 00:00 on
    // the 6th, where building the time directly would give an invalid one.
    return QDateTime(QDate(year, month, 1), QTime(0, 0), Qt::UTC)
        .addDays(day - 1)
        .addSecs(static_cast<qint64>(hour) * 3600 + static_cast<qint64>(minute) * 60);
}

// The day-time group (DDHHMMZ) in the current UTC month, or the month before when that lies more
// than a day ahead; the current time for a short or unreadable group.
QDateTime parseTime(QStringView token, const QDateTime& now)
{
    // With five characters the minute would be read from a single digit. The letter after the
    // digits is not checked.
    if (token.size() <= 5) {
        return now;
    }
    const auto day = digits(token.mid(0, 2));
    const auto hour = digits(token.mid(2, 2));
    const auto minute = digits(token.mid(4, 2));
    if (!day || !hour || !minute) {
        return now;
    }
    const QDate today = now.date();
    QDateTime time = inMonth(today.year(), today.month(), *day, *hour, *minute);
    // On 1 March the group 282355Z first reads as 28 March, more than a day ahead, and so becomes
    // 28 February. A time up to one day ahead is kept as it stands.
    if (time > now.addDays(1)) {
        time = inMonth(today.year(), today.month() - 1, *day, *hour, *minute);
    }
    return time;
}

// Tests the shape only. A group accepted here that parseWind() then rejects is dropped, because
// the later branches of parseTokens() no longer see it.
bool isWind(QStringView token)
{
    if (token.size() < 5 || !(token.endsWith(u"KT") || token.endsWith(u"MPS"))) {
        return false;
    }
    if (token.startsWith(u"VRB")) {
        return true;
    }
    return digits(token.left(5)).has_value();
}

// Speeds are in knots once parseWind() returns. The direction stays empty for a variable wind, and
// the gust when none is reported.
struct Wind {
    std::optional<int> direction;
    int speed = 0;
    std::optional<int> gust;
    bool variable = false;
};

// 24015G25KT loses its unit, then gives direction 240, speed 15 and, from the rest "G25", gust 25.
// The unit has to be noted before it is removed, since the conversion at the end depends on it.
std::optional<Wind> parseWind(QStringView token)
{
    const bool metresPerSecond = token.endsWith(u"MPS");
    QString body = token.toString();
    body.remove(QStringLiteral("KT"));
    body.remove(QStringLiteral("MPS"));

    Wind wind;
    QStringView rest;
    if (body.startsWith(u"VRB")) {
        const auto speed = digits(QStringView(body).mid(3, 2));
        // A single digit as in VRB5KT passes digits(), so the length check is what rejects it.
        if (!speed || body.size() < 5) {
            return std::nullopt;
        }
        wind.variable = true;
        wind.speed = *speed;
        rest = QStringView(body).mid(5);
    } else {
        const auto direction = digits(QStringView(body).left(3));
        qsizetype speedDigits = 0;
        // The speed has two or three digits: 24015 gives 15 and 240105 gives 105. The bound is
        // tested before each digit is taken, and a G ends the run.
        while (speedDigits < 3 && 3 + speedDigits < body.size() && digits(QStringView(body).mid(3 + speedDigits, 1))) {
            ++speedDigits;
        }
        if (!direction || speedDigits < 2) {
            return std::nullopt;
        }
        wind.direction = *direction;
        wind.speed = *digits(QStringView(body).mid(3, speedDigits));
        rest = QStringView(body).mid(3 + speedDigits);
    }
    // A gust that can't be read discards the whole wind, not just the gust; a rest that doesn't
    // start with G is ignored.
    if (rest.startsWith(u'G')) {
        const auto gust = digits(rest.mid(1));
        if (!gust) {
            return std::nullopt;
        }
        wind.gust = *gust;
    }
    // The record keeps knots; a report in metres per second is converted rather than misread.
    if (metresPerSecond) {
        // Rounded to the nearest knot: 10 m/s is 19.44 and becomes 19.
        const auto toKnots = [](int mps) { return static_cast<int>(std::lround(mps * kKnotsPerMetreSecond)); };
        wind.speed = toKnots(wind.speed);
        if (wind.gust) {
            wind.gust = toKnots(*wind.gust);
        }
    }
    return wind;
}

// Anchored at both ends, so 1/2 passes and M1/4 does not. parseTokens() uses it to decide whether
// the group before may hold whole miles.
bool isPlainFraction(QStringView text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d+/\\d+$"));
    return pattern.match(text).hasMatch();
}

// Views into the searched text, usable only as long as that text lives. The numerator is a single
// digit, and the whole part may be empty.
struct VisibilityFraction {
    QStringView whole;
    QStringView numerator;
    QStringView denominator;
};

bool isMetarDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The first digit run followed by "/" and a digit: its last digit is the numerator, the digits
// before it the whole miles, and the run after the slash the denominator ("11/2" is 1 1/2,
// "3/4" is 3/4). A single left-to-right pass: a backtracking pattern took seconds on a group of
// a few thousand digits. Groups never hold white space, so none is looked for between the parts.
std::optional<VisibilityFraction> findVisibilityFraction(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isMetarDigit(text[i])) {
            ++i;
            continue;
        }
        const qsizetype runStart = i;
        while (i < text.size() && isMetarDigit(text[i])) {
            ++i;
        }
        if (i + 1 < text.size() && text[i] == u'/' && isMetarDigit(text[i + 1])) {
            qsizetype end = i + 1;
            while (end < text.size() && isMetarDigit(text[end])) {
                ++end;
            }
            // For "11/2" the run starts at 0 and the slash is at 2, so whole is "1", numerator "1"
            // and denominator "2". For "3/4" whole is empty.
            return VisibilityFraction{text.sliced(runStart, i - 1 - runStart), text.sliced(i - 1, 1),
                                      text.sliced(i + 1, end - i - 1)};
        }
    }
    return std::nullopt;
}

// Statute miles of a visibility group; nothing for P6SM and other text that is no number.
std::optional<double> parseVisibility(QStringView token)
{
    QString rest = token.toString();
    rest.remove(QStringLiteral("SM"));
    // The less-than mark is dropped, so M1/4SM reads as 0.25.
    if (rest.startsWith(u'M')) {
        rest.remove(0, 1);
    }
    if (rest.contains(u'/')) {
        if (const auto fraction = findVisibilityFraction(rest)) {
            const double whole = fraction->whole.isEmpty() ? 0.0 : fraction->whole.toDouble();
            const double denominator = fraction->denominator.toDouble();
            if (denominator == 0.0) {
                return std::nullopt; // 1/0SM is no distance
            }
            return whole + fraction->numerator.toDouble() / denominator;
        }
    }
    static const QRegularExpression decimal(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!decimal.match(rest).hasMatch()) {
        return std::nullopt;
    }
    return rest.toDouble();
}

// BKN025CB gives cover BKN, 2500 feet and type CB; VV002 gives 200 feet. The cover letters are
// taken unchecked, so the caller must have asked isCloudLayer() first.
std::optional<CloudLayer> parseCloudLayer(QStringView token)
{
    if (token.startsWith(u"VV")) {
        const auto height = digits(token.mid(2, 3));
        if (!height || token.size() < 5) {
            return std::nullopt;
        }
        return CloudLayer{QStringLiteral("VV"), *height * 100, std::nullopt};
    }
    // Open at the end, so text after the height and type doesn't spoil the layer.
    static const QRegularExpression layer(QStringLiteral("^(\\d{3})(CB|TCU)?"));
    const auto match = layer.match(token.mid(3));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    std::optional<QString> type;
    if (match.hasCaptured(2)) {
        type = match.captured(2);
    }
    return CloudLayer{token.left(3).toString(), *digits(match.capturedView(1)) * 100, type};
}

bool isCloudLayer(QStringView token)
{
    return token.startsWith(u"FEW") || token.startsWith(u"SCT") || token.startsWith(u"BKN") || token.startsWith(u"OVC")
        || token.startsWith(u"VV");
}

// Finds a code anywhere in the group, so intensity signs and joined codes need no parsing: -SHRA
// matches through RA. Being this loose, it depends on parseTokens() trying the more specific tests
// first.
bool isWeatherPhenomena(QStringView token)
{
    static constexpr std::array<const char16_t*, 30> kCodes{
        u"DZ", u"RA", u"SN", u"SG", u"IC", u"PL", u"GR", u"GS", u"UP", u"BR", u"FG", u"FU", u"VA", u"DU", u"SA",
        u"HZ", u"PY", u"PO", u"SQ", u"FC", u"SS", u"DS", u"MI", u"PR", u"BC", u"DR", u"BL", u"SH", u"TS", u"FZ"};
    for (const char16_t* code : kCodes) {
        if (token.contains(QStringView(code))) {
            return true;
        }
    }
    return false;
}

// Needs a group after stationIndex, which parse() guarantees with its minimum of three. A second
// readable wind or altimeter group replaces the first, while cloud layers and weather add up in
// report order.
Metar parseTokens(const QString& text, const QList<QStringView>& tokens, qsizetype stationIndex, const QDateTime& now)
{
    Metar metar;
    metar.stationId = tokens[stationIndex].toString().toUpper();
    metar.rawText = text;
    metar.observationTime = parseTime(tokens[stationIndex + 1], now);

    for (qsizetype i = stationIndex + 2; i < tokens.size(); ++i) {
        const QStringView token = tokens[i];
        // Must end the loop, or words of the remarks would be read as wind, cloud or weather
        // groups.
        if (token == u"RMK") {
            QStringList rest;
            for (qsizetype j = i + 1; j < tokens.size(); ++j) {
                rest.append(tokens[j].toString());
            }
            metar.remarks = rest.join(u' ');
            break;
        }
        if (isWind(token)) {
            if (const auto wind = parseWind(token)) {
                metar.windDirDegrees = wind->direction;
                metar.windSpeedKt = wind->speed;
                metar.windGustKt = wind->gust;
                metar.windVariable = wind->variable;
            }
        } else if (token.endsWith(u"SM")) {
            metar.visibilityMi = parseVisibility(token);
            // 1 1/2SM comes as two groups: the whole miles stand alone before the fraction.
            const QStringView fraction = token.chopped(2);
            // For 1 1/2SM the fraction gives 0.5 and the group before adds 1, making 1.5. The
            // index check keeps the time group from being taken for whole miles, and the length
            // limit keeps out longer numbers.
            if (metar.visibilityMi && i > stationIndex + 2 && isPlainFraction(fraction)) {
                const QStringView previous = tokens[i - 1];
                if (previous.size() <= 2) {
                    if (const auto whole = digits(previous)) {
                        *metar.visibilityMi += *whole;
                    }
                }
            }
        } else if (token.startsWith(u'A') && token.size() == 5) {
            // A2992 becomes 29.92.
            if (const auto value = digits(token.mid(1))) {
                metar.altimeterInHg = *value / 100.0;
            }
        } else if (isCloudLayer(token)) {
            if (auto layer = parseCloudLayer(token)) {
                metar.clouds.push_back(std::move(*layer));
            }
        } else if (token == u"SKC" || token == u"CLR" || token == u"CAVOK") {
            // A clear sky adds no layer, so the cloud list stays empty.
            continue;
        } else if (isWeatherPhenomena(token)) {
            metar.weatherPhenomena.append(token.toString());
        }
    }
    // Comes after the loop, so that the category is worked out from the finished fields.
    metar.flightCategory = metar.calculatedFlightCategory();
    return metar;
}

} // namespace

std::optional<Metar> MetarParser::parse(const QString& text, const Clock& clock)
{
    try {
        const QList<QStringView> tokens = ReportTokens::split(QStringView(text).trimmed());
        // Three groups leave a station and a time group even when the report word takes the first
        // place.
        if (tokens.size() < 3) {
            return std::nullopt;
        }
        const qsizetype stationIndex = (tokens[0] == u"METAR" || tokens[0] == u"SPECI") ? 1 : 0;
        // Measured in upper case, the form that is stored, because upper-casing can lengthen a
        // text.
        if (tokens[stationIndex].toString().toUpper().size() != 4) {
            return std::nullopt;
        }
        return parseTokens(text, tokens, stationIndex, clock.now());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace qm
