#include "gallery/gallery_weather_fixtures.h"

#include "core/utils/clock.h"
#include "data/adsb/metar_parser.h"

#include <QRegularExpression>
#include <QStringList>

#include <stdexcept>

namespace qm::gallery {
namespace {

double metarDegrees(const QString& group) { return group.startsWith(QLatin1Char('M')) ? -group.mid(1).toDouble() : group.toDouble(); }

[[noreturn]] void unreadable(const char* what, const QString& text)
{
    throw std::invalid_argument(std::string("gallery ") + what + " not readable: " + text.toStdString());
}

// A day-of-month, hour and minute in the month of `nowMs` (the month before when the day lies
// more than half a month ahead); hour 24 is the next day's midnight.
QDateTime galleryDayTime(int day, int hour, int minute, qint64 nowMs)
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).date();
    QDate month(today.year(), today.month(), 1);
    if (day - today.day() > 15) {
        month = month.addMonths(-1);
    }
    QDateTime at(month.addDays(day - 1), QTime(0, 0), Qt::UTC);
    return at.addSecs(hour * 3600 + minute * 60);
}

QDateTime galleryDdhh(const QString& ddhh, qint64 nowMs) { return galleryDayTime(ddhh.left(2).toInt(), ddhh.mid(2, 2).toInt(), 0, nowMs); }

QDateTime galleryDdhhmm(const QString& ddhhmm, qint64 nowMs)
{
    return galleryDayTime(ddhhmm.left(2).toInt(), ddhhmm.mid(2, 2).toInt(), ddhhmm.mid(4, 2).toInt(), nowMs);
}

// One group of a TAF's body (wind, visibility, weather, clouds, wind shear) into its forecast.
// Returns the tokens it used (a whole mile and its fraction are two).
int tafApply(TafForecast& f, const QStringList& tokens, int i)
{
    static const QRegularExpression wind(QStringLiteral("^(\\d{3}|VRB)(\\d{2,3})(?:G(\\d{2,3}))?KT$"));
    static const QRegularExpression miles(QStringLiteral("^(P)?(\\d+)SM$"));
    static const QRegularExpression fraction(QStringLiteral("^(\\d)/(\\d{1,2})SM$"));
    static const QRegularExpression cloud(QStringLiteral("^(FEW|SCT|BKN|OVC|VV)(\\d{3})(CB|TCU)?$"));
    static const QRegularExpression shear(QStringLiteral("^WS(\\d{3})/(\\d{3})(\\d{2,3})KT$"));
    static const QRegularExpression weather(QStringLiteral(
        "^(?:[-+]|VC)?(?:MI|PR|BC|DR|BL|SH|TS|FZ)?(?:DZ|RA|SN|SG|IC|PL|GR|GS|UP|BR|FG|FU|VA|DU|SA|HZ|PY|PO|SQ|FC|SS|DS)*$"));
    const QString& t = tokens[i];
    if (const auto m = wind.match(t); m.hasMatch()) {
        f.windDirDegrees = m.captured(1) == QLatin1String("VRB") ? std::nullopt : std::optional<int>(m.captured(1).toInt());
        f.windSpeedKt = m.captured(2).toInt();
        if (m.hasCaptured(3)) {
            f.windGustKt = m.captured(3).toInt();
        }
        return 1;
    }
    if (const auto m = miles.match(t); m.hasMatch()) {
        f.visibilityMi = m.captured(2).toDouble();
        return 1;
    }
    if (const auto m = fraction.match(t); m.hasMatch()) {
        f.visibilityMi = m.captured(1).toDouble() / m.captured(2).toDouble();
        return 1;
    }
    if (i + 1 < tokens.size() && t.size() == 1 && t[0].isDigit()) {
        if (const auto m = fraction.match(tokens[i + 1]); m.hasMatch()) {
            f.visibilityMi = t.toDouble() + m.captured(1).toDouble() / m.captured(2).toDouble();
            return 2;
        }
    }
    if (const auto m = cloud.match(t); m.hasMatch()) {
        f.clouds.push_back({m.captured(1), m.captured(2).toInt() * 100, m.hasCaptured(3) ? std::optional<QString>(m.captured(3)) : std::nullopt});
        return 1;
    }
    if (const auto m = shear.match(t); m.hasMatch()) {
        f.windShearHeightFt = m.captured(1).toInt() * 100;
        f.windShearDirDegrees = m.captured(2).toInt();
        f.windShearSpeedKt = m.captured(3).toInt();
        return 1;
    }
    if (t == QLatin1String("NSW") || (t.size() >= 2 && weather.match(t).hasMatch())) {
        f.weatherPhenomena << t;
        return 1;
    }
    if (t == QLatin1String("SKC") || t == QLatin1String("NSC")) {
        return 1;
    }
    unreadable("TAF group", t);
}

// "070" (hundreds of feet) as feet.
std::optional<int> pirepHundreds(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value * 100) : std::nullopt;
}

// "070-105" or "090" into a base and an optional top.
void pirepLevels(const QString& text, std::optional<int>& base, std::optional<int>& top)
{
    const QStringList ends = text.split(QLatin1Char('-'));
    base = pirepHundreds(ends.value(0));
    if (ends.size() > 1) {
        top = pirepHundreds(ends.value(1));
    }
}

std::optional<int> sigmetLevel(const QString& text)
{
    if (text == QLatin1String("SFC")) {
        return 0;
    }
    return pirepHundreds(text.startsWith(QLatin1String("FL")) ? text.mid(2) : text);
}

} // namespace

Metar galleryMetarFromRaw(const QString& raw, LatLng at, qint64 nowMs)
{
    const ManualClock clock(nowMs);
    std::optional<Metar> parsed = MetarParser::parse(raw, clock);
    if (!parsed) {
        unreadable("METAR", raw);
    }
    Metar metar = std::move(*parsed);
    metar.location = at;
    // Before the remarks only: "RMK ... 09/07" is no temperature group.
    const QString body = raw.section(QStringLiteral(" RMK"), 0, 0);
    static const QRegularExpression temperature(QStringLiteral("(?:^|\\s)(M?\\d{2})/(M?\\d{2})?(?=\\s|$)"));
    if (const auto match = temperature.match(body); match.hasMatch()) {
        metar.tempC = metarDegrees(match.captured(1));
        if (!match.captured(2).isEmpty()) {
            metar.dewpointC = metarDegrees(match.captured(2));
        }
    }
    return metar;
}

Taf galleryTafFromRaw(const QString& raw, LatLng at, qint64 nowMs)
{
    static const QRegularExpression issued(QStringLiteral("^(\\d{6})Z$"));
    static const QRegularExpression period(QStringLiteral("^(\\d{4})/(\\d{4})$"));
    static const QRegularExpression from(QStringLiteral("^FM(\\d{6})$"));
    static const QRegularExpression probability(QStringLiteral("^PROB(\\d{2})$"));
    const QStringList tokens = raw.section(QStringLiteral(" RMK"), 0, 0).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    int i = 0;
    while (i < tokens.size() && (tokens[i] == QLatin1String("TAF") || tokens[i] == QLatin1String("AMD") || tokens[i] == QLatin1String("COR"))) {
        ++i;
    }
    if (i + 2 >= tokens.size() || !issued.match(tokens[i + 1]).hasMatch() || !period.match(tokens[i + 2]).hasMatch()) {
        unreadable("TAF", raw);
    }
    Taf taf;
    taf.stationId = tokens[i];
    taf.rawText = raw;
    taf.location = at;
    taf.issueTime = galleryDdhhmm(tokens[i + 1].left(6), nowMs);
    const auto window = period.match(tokens[i + 2]);
    taf.validFrom = galleryDdhh(window.captured(1), nowMs);
    taf.validTo = galleryDdhh(window.captured(2), nowMs);
    i += 3;
    TafForecast initial;
    initial.fromTime = taf.validFrom;
    taf.forecasts.push_back(initial);
    // The groups that last until the next FM group: the initial, FM and BECMG groups.
    std::vector<std::size_t> open{0};
    while (i < tokens.size()) {
        const QString& t = tokens[i];
        TafForecast next;
        bool lasting = false;
        if (const auto m = from.match(t); m.hasMatch()) {
            next.fromTime = galleryDdhhmm(m.captured(1), nowMs);
            next.changeIndicator = QStringLiteral("FM");
            for (std::size_t index : open) {
                taf.forecasts[index].toTime = next.fromTime;
            }
            open.clear();
            lasting = true;
            ++i;
        } else if (t == QLatin1String("TEMPO") || t == QLatin1String("BECMG") || probability.match(t).hasMatch()) {
            if (const auto p = probability.match(t); p.hasMatch()) {
                next.changeIndicator = QStringLiteral("PROB");
                next.probability = p.captured(1).toInt();
                if (i + 1 < tokens.size() && tokens[i + 1] == QLatin1String("TEMPO")) {
                    ++i;
                }
            } else {
                next.changeIndicator = t;
                lasting = t == QLatin1String("BECMG");
            }
            const auto w = i + 1 < tokens.size() ? period.match(tokens[i + 1]) : QRegularExpressionMatch();
            if (!w.hasMatch()) {
                unreadable("TAF change group", raw);
            }
            next.fromTime = galleryDdhh(w.captured(1), nowMs);
            next.toTime = galleryDdhh(w.captured(2), nowMs);
            i += 2;
        } else {
            i += tafApply(taf.forecasts.back(), tokens, i);
            continue;
        }
        taf.forecasts.push_back(next);
        if (lasting) {
            open.push_back(taf.forecasts.size() - 1);
        }
    }
    for (std::size_t index : open) {
        taf.forecasts[index].toTime = taf.validTo;
    }
    return taf;
}

WindsAloftForecast galleryWindsFromBulletin(const QString& bulletin, const QString& station, LatLng at, qint64 nowMs)
{
    static const QRegularExpression based(QStringLiteral("DATA BASED ON (\\d{6})Z"));
    static const QRegularExpression valid(QStringLiteral("VALID (\\d{6})Z\\s+FOR USE (\\d{2})(\\d{2})-(\\d{2})(\\d{2})Z"));
    static const QRegularExpression token(QStringLiteral("\\S+"));
    const auto b = based.match(bulletin);
    const auto v = valid.match(bulletin);
    if (!b.hasMatch() || !v.hasMatch()) {
        unreadable("winds bulletin header", bulletin);
    }
    WindsAloftForecast forecast;
    forecast.stationId = station;
    forecast.location = at;
    forecast.basedOn = galleryDdhhmm(b.captured(1), nowMs);
    forecast.validTime = galleryDdhhmm(v.captured(1), nowMs);
    forecast.forecastPeriod = QStringLiteral("%1").arg(forecast.basedOn.secsTo(forecast.validTime) / 3600, 2, 10, QLatin1Char('0'));
    const QDate day = forecast.validTime.date();
    forecast.validFrom = QDateTime(day, QTime(v.captured(2).toInt(), v.captured(3).toInt()), Qt::UTC);
    forecast.validTo = QDateTime(day, QTime(v.captured(4).toInt() % 24, v.captured(5).toInt()), Qt::UTC);
    if (*forecast.validFrom > forecast.validTime) {
        forecast.validFrom = forecast.validFrom->addDays(-1);
    }
    if (*forecast.validTo < forecast.validTime) {
        forecast.validTo = forecast.validTo->addDays(1);
    }
    // The columns: each level's value ends where its heading in the FT line ends.
    QList<std::pair<qsizetype, int>> columns;
    QString row;
    for (const QString& line : bulletin.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("FT "))) {
            for (auto it = token.globalMatch(line); it.hasNext();) {
                const auto m = it.next();
                if (m.captured() != QLatin1String("FT")) {
                    columns.append({m.capturedEnd(), m.captured().toInt()});
                }
            }
        } else if (line.startsWith(station + QLatin1Char(' '))) {
            row = line;
        }
    }
    if (columns.isEmpty() || row.isEmpty()) {
        unreadable("winds bulletin station", station);
    }
    for (auto it = token.globalMatch(row, station.size()); it.hasNext();) {
        const auto m = it.next();
        const QString value = m.captured();
        int altitude = 0;
        for (const auto& [end, feet] : columns) {
            if (std::abs(end - m.capturedEnd()) <= 1) {
                altitude = feet;
            }
        }
        if (altitude == 0 || (value.size() != 4 && value.size() != 6 && value.size() != 7)) {
            unreadable("winds group", value);
        }
        WindsAloftLevel level;
        level.altitudeFt = altitude;
        int direction = value.left(2).toInt() * 10;
        int speed = value.mid(2, 2).toInt();
        if (value.left(4) == QLatin1String("9900")) {
            direction = -1;
            speed = 0;
        } else if (direction > 360) {
            direction -= 500;
            speed += 100;
        }
        level.windDirDegrees = direction < 0 ? std::nullopt : std::optional<int>(direction);
        level.windSpeedKt = speed;
        if (value.size() == 7) {
            level.temperatureC = value.mid(4).toInt();
        } else if (value.size() == 6) {
            level.temperatureC = -value.mid(4).toInt();
        }
        forecast.levels.push_back(level);
    }
    return forecast;
}

Pirep galleryPirepFromRaw(const QString& raw, LatLng at, qint64 nowMs, int receivedMinutesAfter)
{
    const QStringList fields = raw.split(QLatin1Char('/'));
    const QStringList head = fields.value(0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (head.size() < 2 || (head[1] != QLatin1String("UA") && head[1] != QLatin1String("UUA"))) {
        unreadable("PIREP", raw);
    }
    Pirep p;
    p.rawText = raw;
    p.reportType = head[1];
    p.latitude = at.latitude;
    p.longitude = at.longitude;
    for (const QString& field : fields.mid(1)) {
        const QString name = field.left(2);
        const QStringList words = field.mid(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (name == QLatin1String("TM") && !words.isEmpty()) {
            const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC);
            QDateTime observed(now.date(), QTime(words[0].left(2).toInt(), words[0].mid(2, 2).toInt()), Qt::UTC);
            if (observed > now) {
                observed = observed.addDays(-1);
            }
            p.observationTime = observed;
        } else if (name == QLatin1String("FL")) {
            p.altitudeFt = pirepHundreds(field.mid(2).trimmed());
        } else if (name == QLatin1String("TP") && !words.isEmpty()) {
            p.aircraftType = words[0];
        } else if (name == QLatin1String("SK") && !words.isEmpty()) {
            static const QRegularExpression layer(QStringLiteral("^(FEW|SCT|BKN|OVC|SKC|CLR)(\\d{3})?"));
            if (const auto m = layer.match(words[0]); m.hasMatch()) {
                p.skyCover = m.captured(1);
                if (m.hasCaptured(2) && (m.captured(1) == QLatin1String("BKN") || m.captured(1) == QLatin1String("OVC"))) {
                    p.ceilingFt = pirepHundreds(m.captured(2));
                }
            }
        } else if (name == QLatin1String("WX")) {
            for (const QString& word : words) {
                if (word.startsWith(QLatin1String("FV")) && word.endsWith(QLatin1String("SM"))) {
                    p.flightVisibilityMi = word.mid(2, word.size() - 4).toDouble();
                } else {
                    p.weatherPhenomena << word;
                }
            }
        } else if (name == QLatin1String("TB") && !words.isEmpty()) {
            p.turbulenceIntensity = words[0];
            for (const QString& word : words.mid(1)) {
                if (word[0].isDigit()) {
                    pirepLevels(word, p.turbulenceBaseFt, p.turbulenceTopFt);
                } else {
                    p.turbulenceType = word;
                }
            }
        } else if (name == QLatin1String("IC") && !words.isEmpty()) {
            p.icingIntensity = words[0];
            for (const QString& word : words.mid(1)) {
                if (word[0].isDigit()) {
                    pirepLevels(word, p.icingBaseFt, p.icingTopFt);
                } else {
                    p.icingType = word;
                }
            }
        }
    }
    if (!p.observationTime) {
        unreadable("PIREP time", raw);
    }
    p.receiptTime = p.observationTime->addSecs(receivedMinutesAfter * 60);
    return p;
}

Sigmet gallerySigmetFromRaw(const QString& raw, qint64 nowMs)
{
    static const QRegularExpression issued(QStringLiteral("^\\S+ \\S+ (\\d{6})"));
    static const QRegularExpression convective(QStringLiteral("CONVECTIVE SIGMET (\\w+)"));
    static const QRegularExpression sigmet(QStringLiteral("\\bSIGMET (\\w+) \\d+ VALID UNTIL (\\d{6})"));
    static const QRegularExpression airmet(QStringLiteral("AIRMET (\\w+)(?: UPDT \\d+)? FOR ([A-Z ]+?) VALID UNTIL (\\d{6})"));
    static const QRegularExpression untilZulu(QStringLiteral("VALID UNTIL (\\d{2})(\\d{2})Z"));
    static const QRegularExpression between(QStringLiteral("BTN (SFC|FL\\d{3}|\\d{3}) AND (FL\\d{3}|\\d{3})"));
    static const QRegularExpression tops(QStringLiteral("TOPS (?:ABV |TO )?(FL\\d{3})"));
    static const QRegularExpression moving(QStringLiteral("MOV FROM (\\d{3})(\\d{2,3})KT"));
    static const QRegularExpression severe(QStringLiteral("\\b(SEV|MOD)\\b"));
    const auto i = issued.match(raw);
    if (!i.hasMatch()) {
        unreadable("SIGMET issue line", raw);
    }
    Sigmet s;
    s.rawText = raw;
    s.validFrom = galleryDdhhmm(i.captured(1), nowMs);
    QString hazardWords;
    if (const auto m = convective.match(raw); m.hasMatch()) {
        s.sigmetType = QStringLiteral("SIGMET");
        s.hazard = QStringLiteral("CONVECTIVE");
        s.areaId = m.captured(1);
        const auto until = untilZulu.match(raw);
        if (!until.hasMatch()) {
            unreadable("convective SIGMET validity", raw);
        }
        s.validTo = QDateTime(s.validFrom.date(), QTime(until.captured(1).toInt(), until.captured(2).toInt()), Qt::UTC);
        if (s.validTo < s.validFrom) {
            s.validTo = s.validTo.addDays(1);
        }
        s.altitudeLowFt = 0;
    } else if (const auto a = airmet.match(raw); a.hasMatch()) {
        s.sigmetType = QStringLiteral("AIRMET");
        s.areaId = a.captured(1);
        hazardWords = a.captured(2);
        s.validTo = galleryDdhhmm(a.captured(3), nowMs);
    } else if (const auto g = sigmet.match(raw); g.hasMatch()) {
        s.sigmetType = QStringLiteral("SIGMET");
        s.areaId = g.captured(1);
        hazardWords = raw.mid(g.capturedEnd());
        s.validTo = galleryDdhhmm(g.captured(2), nowMs);
    } else {
        unreadable("SIGMET or AIRMET", raw);
    }
    if (const auto m = between.match(raw); m.hasMatch()) {
        s.altitudeLowFt = sigmetLevel(m.captured(1));
        s.altitudeHighFt = sigmetLevel(m.captured(2));
    } else if (const auto t = tops.match(raw); t.hasMatch()) {
        s.altitudeHighFt = sigmetLevel(t.captured(1));
    }
    if (!hazardWords.isEmpty()) {
        if (hazardWords.startsWith(QLatin1String("IFR"))) {
            s.hazard = QStringLiteral("IFR");
        } else if (hazardWords.contains(QLatin1String("MTN OBSCN"))) {
            s.hazard = QStringLiteral("MT_OBSC");
        } else if (hazardWords.contains(QLatin1String("TURB"))) {
            s.hazard = s.altitudeLowFt.value_or(0) >= 18000 ? QStringLiteral("TURB-HI") : QStringLiteral("TURB-LO");
        } else if (hazardWords.contains(QLatin1String("ICE"))) {
            s.hazard = QStringLiteral("ICE");
        } else if (hazardWords.contains(QLatin1String("LLWS"))) {
            s.hazard = QStringLiteral("LLWS");
        }
    }
    if (const auto m = moving.match(raw); m.hasMatch()) {
        s.movementDirDegrees = m.captured(1).toInt();
        s.movementSpeedKt = m.captured(2).toInt();
    }
    if (const auto m = severe.match(raw); m.hasMatch()) {
        s.severity = m.captured(1);
    }
    return s;
}

} // namespace qm::gallery
