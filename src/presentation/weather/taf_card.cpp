/*
 * Turns one TAF into a card: resolves it into periods, draws them as a coloured bar, and below it
 * writes either the conditions in force now or a row for each period. The constructor, setInputs
 * and a left click all end in rebuild, which throws the old body away and makes a new one from the
 * stored inputs and a fresh reading of the clock. The period vector lives only as long as that
 * call, so the timeline copies what it needs for later resizing and painting. Between rebuilds
 * nothing follows the clock: the marker and the current row stay where they were put.
 */
#include "presentation/weather/taf_card.h"

#include "presentation/common/app_theme.h"

#include "domain/navigation/unit_formatter.h"
#include "domain/weather/taf_period_resolver.h"
#include "presentation/common/flow_layout.h"
#include "presentation/weather/flight_category_badge.h"
#include "presentation/weather/hazard_sheet_parts.h"
#include "presentation/weather/weather_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {
namespace {

// The 12 px bar sits at y = 2 in these 16 px, so 2 px stay free above and below it. The now marker
// uses the full height and so stands out past the bar.
constexpr int kTafStripHeight = 16;
constexpr int kTafLabelRowHeight = 13;

// The start labels to draw: index of the period and left edge.
std::vector<std::pair<std::size_t, double>> tafStartLabels(const std::vector<double>& starts, double width)
{
    // The period's index travels with its position because skipped labels make the two lists
    // differ in length, and paintEvent needs it to find the matching text.
    std::vector<std::pair<std::size_t, double>> drawn;
    std::optional<double> last;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // The inner max matters below a width of 28: without it the upper bound would be negative,
        // and std::clamp must not be given an upper bound under its lower one.
        const double x = std::clamp(starts[i], 0.0, std::max(0.0, width - 28));
        // The distance is measured from the last label drawn, not from the last period. With width
        // 300 and starts 0, 20, 50 and 240, 0 is drawn, 20 is skipped (under 34), 50 is drawn, and
        // 240 ends the loop because it is past 238.
        if (last && x < *last + 34) {
            continue;
        }
        // Leaves the right end free for the end label. The break drops all later starts too, so
        // the list is expected in ascending order. At a width of 60 the limit is -2 and not even a
        // label at 0 is drawn.
        if (x > width - 62) {
            break;
        }
        drawn.emplace_back(i, x);
        last = x;
    }
    return drawn;
}

// Converting to UTC first gives one instant the same key whatever zone the QDateTime is held in.
QString tafStartKey(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

QLabel* tafChip(const QString& text, const QString& fg, const QString& bg, bool bold = true)
{
    auto* chip = new QLabel(text);
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 1px 6px; font-family: monospace;"
                                       " font-size: 10px; font-weight: %3;")
                            .arg(fg, bg, bold ? QStringLiteral("bold") : QStringLiteral("normal")));
    // A fixed policy holds the chip at its size hint; otherwise a layout with spare room could
    // stretch its coloured background.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

// Shared by the summary and the period list, so an overlay carries the same amber chip and object
// name in both.
QLabel* tafOverlayChip(const ResolvedTafPeriod& period)
{
    QLabel* chip = tafChip(TafCard::overlayChipText(period), QStringLiteral("#FBBF24"),
                           AppTheme::rgba(QColor::fromRgba(0xFFFBBF24), 0.15));
    chip->setObjectName(QStringLiteral("taf-overlay-chip"));
    return chip;
}

// A detail: icon, gap and monospaced text.
QWidget* tafDetail(const QString& key, const QString& icon, const QString& text, double iconRotation = 0)
{
    auto* box = new QWidget;
    box->setObjectName(key);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    QLabel* glyph = HazardSheetParts::icon(icon, 12, QColor::fromRgba(0xFF94A3B8));
    // A QLabel cannot turn its text, so a rotated icon is painted into a pixmap instead. Zero
    // means no rotation and leaves the glyph as text.
    if (iconRotation != 0) {
        // The arrow glyph turned to where the wind blows.
        QPixmap pix(16, 16);
        // A new QPixmap holds undefined pixels, so it has to be cleared before the glyph is drawn
        // on it.
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        // Moves the origin to the centre of the 16 x 16 pixmap, so that rotate turns the glyph
        // about its middle and not about the corner. The text rectangle from -8 to 8 is centred on
        // the same point.
        p.translate(8, 8);
        p.rotate(iconRotation);
        p.setFont(glyph->font());
        p.setPen(QColor::fromRgba(0xFF94A3B8));
        p.drawText(QRectF(-8, -8, 16, 16), Qt::AlignCenter, glyph->text());
        // Painting has to be finished before the pixmap is handed to the label.
        p.end();
        glyph->setText(QString());
        glyph->setPixmap(pix);
        // Keeps the angle readable from outside, since it can no longer be told from the pixmap.
        glyph->setProperty("rotation", iconRotation);
    }
    row->addWidget(glyph);
    auto* label = new QLabel(text);
    label->setObjectName(key + QStringLiteral("_text"));
    label->setStyleSheet(QStringLiteral("color: #CBD5E1; font-family: monospace; font-size: 12px;"));
    row->addWidget(label);
    return box;
}

// The validity window's bar with the period segments, the marker at now and the hour labels.
class TafTimelineView : public QWidget {
public:
    // Makes one child widget for each period but gives it no geometry, as the width is not known
    // yet; resizeEvent places them all.
    TafTimelineView(const Taf& taf, const std::vector<ResolvedTafPeriod>& periods, const QDateTime& now, TimeDisplay display)
        : m_from(taf.validFrom.toUTC()), m_display(display)
    {
        setObjectName(QStringLiteral("taf-timeline"));
        setFixedHeight(kTafStripHeight + 2 + kTafLabelRowHeight);
        setMinimumWidth(60);
        // Whole minutes, so a 24 hour window gives 1440. A window that ends before it starts gives
        // 0, which position and resizeEvent take as nothing to place.
        m_total = std::max<qint64>(0, m_from.secsTo(taf.validTo.toUTC()) / 60);
        m_endLabel = TafCard::formatHour(taf.validTo, display);
        for (const ResolvedTafPeriod& period : periods) {
            auto* segment = new QWidget(this);
            segment->setObjectName((period.isOverlay ? QStringLiteral("taf-timeline-overlay-") : QStringLiteral("taf-timeline-base-")) +
                                   tafStartKey(period.fromTime));
            segment->setAttribute(Qt::WA_StyledBackground);
            const QColor color = TafCard::categoryColor(period.flightCategory);
            segment->setProperty("color", color);
            segment->setStyleSheet(period.isOverlay ? QStringLiteral("background: %1;").arg(color.name())
                                                    : QStringLiteral("background: %1; border-right: 1px solid #1E293B;").arg(color.name()));
            // Times and label are copied because the period vector is gone once the card's rebuild
            // returns, while resizing and painting go on.
            m_segments.push_back({segment, period.fromTime.toUTC(), period.toTime.toUTC(), period.isOverlay,
                                  TafCard::formatHour(period.fromTime, display)});
        }
        // Overlays over the base segments.
        for (const auto& s : m_segments) {
            // Done in a second pass because later siblings stack on top: a base segment created
            // after an overlay would otherwise cover it.
            if (s.overlay) {
                s.widget->raise();
            }
        }
        // The end is exclusive, so at validTo itself there is no marker. Outside the window
        // m_marker stays null, which resizeEvent checks.
        if (now >= taf.validFrom && now < taf.validTo) {
            m_marker = new QWidget(this);
            m_marker->setObjectName(QStringLiteral("taf-now-marker"));
            m_marker->setAttribute(Qt::WA_StyledBackground);
            m_marker->setStyleSheet(QStringLiteral("background: white; border-radius: 1px;"));
            m_now = now.toUTC();
        }
    }

protected:
    // Maps a time to an x in the current width. In a 24 hour window 480 px wide, a time six hours
    // in gives 360 / 1440 * 480 = 120. Times outside the window are clamped to its nearer edge,
    // and the check on m_total avoids a division by zero.
    double position(const QDateTime& t) const
    {
        const qint64 minutes = std::clamp<qint64>(m_from.secsTo(t) / 60, 0, m_total);
        return m_total > 0 ? double(minutes) / double(m_total) * width() : 0;
    }

    void resizeEvent(QResizeEvent*) override
    {
        const double w = width();
        for (const auto& s : m_segments) {
            const double left = position(s.from);
            const double span = position(s.to) - left;
            // A period wholly outside the window has both ends clamped to the same edge, so its
            // span is 0 and it is hidden.
            if (m_total < 1 || span <= 0) {
                s.widget->hide();
                continue;
            }
            // An earlier pass may have hidden this segment, for instance at zero width, so it is
            // shown again explicitly.
            s.widget->show();
            if (s.overlay) {
                // The overlay takes the lowest 5 px of the bar (y = 9 to 14), leaving the colour
                // of the base period visible above it.
                s.widget->setGeometry(QRectF(left, 2 + 12 - 5, span, 5).toRect());
            } else {
                s.widget->setGeometry(QRectF(left, 2, span, 12).toRect());
            }
        }
        if (m_marker) {
            // Shifting by 1 centres the 2 px marker on its time; the clamp keeps it whole at both
            // ends of the bar.
            const double x = std::clamp(position(m_now) - 1, 0.0, std::max(0.0, w - 2));
            m_marker->setGeometry(QRectF(x, 0, 2, kTafStripHeight).toRect());
            m_marker->raise();
        }
    }

    // Child widgets are painted after their parent, so the grey bar drawn here shows only where no
    // segment covers it. Label positions are worked out again on each paint and so follow the
    // width.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(0, 2, width(), 12), 6, 6);
        p.fillPath(bar, QColor::fromRgba(0xFF334155));
        QFont font(QStringLiteral("monospace"));
        font.setPixelSize(10);
        p.setFont(font);
        p.setPen(QColor::fromRgba(0xFF64748B));
        const double top = kTafStripHeight + 2;
        std::vector<double> starts;
        std::vector<QString> texts;
        for (const auto& s : m_segments) {
            // Overlays get no hour label. The two vectors grow together, so an index into starts
            // also fits texts.
            if (!s.overlay) {
                starts.push_back(position(s.from));
                texts.push_back(s.label);
            }
        }
        for (const auto& [index, x] : tafStartLabels(starts, width())) {
            p.drawText(QRectF(x, top, 60, kTafLabelRowHeight), Qt::AlignLeft | Qt::AlignVCenter, texts[index]);
        }
        // Right-aligned in the space that tafStartLabels keeps clear of start labels.
        p.drawText(QRectF(0, top, width(), kTafLabelRowHeight), Qt::AlignRight | Qt::AlignVCenter, m_endLabel);
    }

private:
    // The widget is owned by the timeline through Qt's parent link; the pointer here only refers
    // to it. Both times are in UTC.
    struct Segment {
        QWidget* widget;
        QDateTime from;
        QDateTime to;
        bool overlay;
        QString label;
    };
    QDateTime m_from;
    qint64 m_total = 0;
    TimeDisplay m_display;
    QString m_endLabel;
    std::vector<Segment> m_segments;
    QWidget* m_marker = nullptr;
    // Set only together with m_marker, and meaningful only while that is not null.
    QDateTime m_now;
};

// The current period: the first base period holding now.
const ResolvedTafPeriod* tafCurrentBase(const std::vector<ResolvedTafPeriod>& periods, const QDateTime& now)
{
    // The result points into the caller's vector, so it holds only while that vector is alive and
    // unchanged. It is null when now lies in no base period, for example before the forecast
    // begins.
    for (const ResolvedTafPeriod& p : periods) {
        if (!p.isOverlay && p.contains(now)) {
            return &p;
        }
    }
    return nullptr;
}

} // namespace

QString TafCard::formatHour(const QDateTime& time, TimeDisplay display)
{
    if (display == TimeDisplay::zulu) {
        // Minutes are dropped, not rounded: 17:40Z gives "17Z".
        return QStringLiteral("%1Z").arg(time.toUTC().time().hour(), 2, 10, QLatin1Char('0'));
    }
    const int hour = time.toLocalTime().time().hour();
    // Hours 0 and 12 both leave remainder 0 and must read as 12: 0 gives "12am", 12 gives "12pm"
    // and 18 gives "6pm".
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return QString::number(twelve) + (hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

int TafCard::dayOffset(const Taf& taf, const QDateTime& time, TimeDisplay display)
{
    // Both dates are taken in the display zone, since the same two instants can be a day apart in
    // one zone and not in another. From 18Z to 03Z the next day is 1 in Zulu, but at UTC-5 that is
    // 13:00 to 22:00 on one date, so 0.
    const QDate start = display == TimeDisplay::zulu ? taf.validFrom.toUTC().date() : taf.validFrom.toLocalTime().date();
    const QDate at = display == TimeDisplay::zulu ? time.toUTC().date() : time.toLocalTime().date();
    return static_cast<int>(start.daysTo(at));
}

QString TafCard::validityText(const Taf& taf, TimeDisplay display)
{
    if (display == TimeDisplay::zulu) {
        return taf.validityDescription();
    }
    QString text = formatHour(taf.validFrom, display) + QStringLiteral(" - ") + formatHour(taf.validTo, display);
    const int offset = dayOffset(taf, taf.validTo, display);
    // The suffix tells a window of a day or more from a short one: 6pm to 6pm the next day reads
    // "6pm - 6pm +1d".
    if (offset >= 1) {
        text += QStringLiteral(" +%1d").arg(offset);
    }
    return text;
}

std::vector<double> TafCard::startLabelPositions(const std::vector<double>& starts, double width)
{
    // Runs the same routine that paintEvent uses, so the positions returned are those really
    // drawn.
    std::vector<double> drawn;
    for (const auto& [index, x] : tafStartLabels(starts, width)) {
        drawn.push_back(x);
    }
    return drawn;
}

QColor TafCard::categoryColor(const std::optional<FlightCategory>& category)
{
    // A period without a category gets a neutral grey instead of a category's colour.
    return category ? flightCategoryColor(*category) : QColor::fromRgba(0xFF475569);
}

QString TafCard::windText(const ResolvedTafPeriod& period)
{
    // Missing and zero speed are treated alike, and the gust is not looked at in either case.
    // buildDetails compares against this exact word to choose the icon, so the two must change
    // together.
    if (!period.windSpeedKt || *period.windSpeedKt == 0) {
        return QStringLiteral("Calm");
    }
    // The direction is padded to three digits, so 90 degrees at 12 knots reads "090@12". Without a
    // direction the wind counts as variable.
    QString text = period.windDirDegrees ? QStringLiteral("%1@%2").arg(*period.windDirDegrees, 3, 10, QLatin1Char('0')).arg(*period.windSpeedKt)
                                         : QStringLiteral("VRB@%1").arg(*period.windSpeedKt);
    if (period.windGustKt) {
        text += QStringLiteral("G%1").arg(*period.windGustKt);
    }
    return text;
}

QString TafCard::visibilityText(double miles)
{
    // The limits are tested before rounding, so 9.6 miles reads "10 SM" and only 10 or more gets
    // the plus.
    if (miles >= 10) {
        return QStringLiteral("10+ SM");
    }
    if (miles >= 1) {
        return QString::number(UnitFormatter::roundHalfAway(miles)) + QStringLiteral(" SM");
    }
    return QStringLiteral("<1 SM");
}

bool TafCard::isSevereWx(const QString& weather)
{
    if (weather.startsWith(QLatin1Char('+'))) {
        return true;
    }
    // The codes may stand anywhere in the group, so "VCTS" and "-FZRA" count as severe although
    // neither begins with a plus.
    for (const char* code : {"TS", "FZ", "GR", "SQ", "FC"}) {
        if (weather.contains(QLatin1String(code))) {
            return true;
        }
    }
    return false;
}

QString TafCard::overlayChipText(const ResolvedTafPeriod& period)
{
    // The probability goes first, so a group with both a probability of 30 and the indicator TEMPO
    // reads only "PROB30".
    if (period.probability) {
        return QStringLiteral("PROB%1").arg(*period.probability);
    }
    if (period.changeIndicator && !period.changeIndicator->isEmpty()) {
        return *period.changeIndicator;
    }
    return QStringLiteral("TEMPO");
}

QString TafCard::skyText(const ResolvedTafPeriod& period, AltitudeUnits units)
{
    // An empty text is the signal for buildDetails to leave the sky detail out.
    if (period.clouds.empty()) {
        return QString();
    }
    const std::optional<int> ceiling = period.ceilingFt();
    // Without a ceiling only the first layer is named. Its height is given in hundreds of feet
    // with three digits: SCT at 5000 ft becomes "SCT050".
    if (!ceiling) {
        const CloudLayer& first = period.clouds.front();
        QString text = first.coverage;
        if (first.altitudeFt) {
            text += QStringLiteral("%1").arg(*first.altitudeFt / 100, 3, 10, QLatin1Char('0'));
        }
        return text;
    }
    QString coverage;
    for (const CloudLayer& layer : period.clouds) {
        // Looks for the layer the ceiling came from to get its coverage. Height alone would not
        // do, as a layer that is no ceiling could lie at the same height.
        if (layer.isCeiling() && layer.altitudeFt == ceiling) {
            coverage = layer.coverage;
            break;
        }
    }
    return coverage + QLatin1Char(' ') + UnitFormatter::altitudeCompact(*ceiling, units);
}

// The clock is kept by reference and read again on each rebuild, so it must outlive the card.
TafCard::TafCard(Taf taf, WeatherDisplayUnits units, const Clock& clock, bool showRawText, bool startExpanded, QWidget* parent)
    : QFrame(parent), m_taf(std::move(taf)), m_units(units), m_clock(clock), m_showRaw(showRawText), m_expanded(startExpanded)
{
    setObjectName(QStringLiteral("taf_card"));
    // The id selector limits the border and background to the card; a bare rule would pass down to
    // its child widgets.
    setStyleSheet(QStringLiteral("#taf_card { background: #1E293B; border: 1px solid #334155; border-radius: 12px; }"));
    setCursor(Qt::PointingHandCursor);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(14, 12, 14, 12);
    rebuild();
}

void TafCard::setInputs(Taf taf, WeatherDisplayUnits units, bool showRawText)
{
    // Rebuilds even when the inputs are equal to the old ones, which also brings the marker and
    // the current period up to the clock.
    m_taf = std::move(taf);
    m_units = units;
    m_showRaw = showRawText;
    rebuild();
}

void TafCard::mouseReleaseEvent(QMouseEvent* event)
{
    // The toggle happens on release and only inside the card, so a press can be called off by
    // dragging out before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_expanded = !m_expanded;
        rebuild();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void TafCard::rebuild()
{
    // m_body is null only on the first call. Deleting the old body takes all its labels and the
    // timeline with it, so no pointer to them may be kept across a rebuild.
    if (m_body) {
        m_column->removeWidget(m_body);
        delete m_body;
    }
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("taf_card_body"));
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_column->addWidget(m_body);

    // The builders below take pointers into this vector, so it must not change until they have
    // returned.
    const std::vector<ResolvedTafPeriod> periods = resolveTafPeriods(m_taf);
    // Read once and passed on, so that the marker, the summary and the highlighted row agree on
    // the same moment.
    const QDateTime now = m_clock.now();

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* station = new QLabel(m_taf.stationId);
    station->setObjectName(QStringLiteral("taf_card_station"));
    station->setStyleSheet(QStringLiteral("color: #F8FAFC; font-family: monospace; font-size: 16px; font-weight: bold;"));
    header->addWidget(station);
    QLabel* tag = tafChip(QStringLiteral("TAF"), QStringLiteral("#94A3B8"), QStringLiteral("#334155"));
    header->addWidget(tag);
    header->addStretch();
    auto* validity = new QLabel(validityText(m_taf, m_units.time));
    validity->setObjectName(QStringLiteral("taf_card_validity"));
    validity->setStyleSheet(QStringLiteral("color: #94A3B8; font-family: monospace; font-size: 12px;"));
    header->addWidget(validity);
    QLabel* chevron = HazardSheetParts::icon(m_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 18,
                                             QColor::fromRgba(0xFF94A3B8));
    chevron->setObjectName(QStringLiteral("taf_card_chevron"));
    header->addWidget(chevron);
    column->addLayout(header);

    // With no periods only the header remains, plus the raw text if asked for. buildNowSummary
    // depends on this check, because it takes the first element.
    if (!periods.empty()) {
        // Under 60 seconds the timeline's length in whole minutes would be 0 and the bar would
        // have no segments to show.
        if (m_taf.validFrom.secsTo(m_taf.validTo) >= 60) {
            column->addWidget(new TafTimelineView(m_taf, periods, now, m_units.time));
        }
        column->addWidget(m_expanded ? buildPeriodList(periods, now) : buildNowSummary(periods, now));
    }
    if (m_showRaw && m_expanded) {
        auto* raw = new QLabel(m_taf.rawText);
        raw->setObjectName(QStringLiteral("taf_card_raw"));
        raw->setWordWrap(true);
        // Selectable text makes the label handle left presses itself, so dragging over the report
        // selects it instead of toggling the card.
        raw->setTextInteractionFlags(Qt::TextSelectableByMouse);
        raw->setStyleSheet(QStringLiteral("color: #CBD5E1; background: #0F172A; border-radius: 6px; padding: 8px; font-family: monospace;"
                                          " font-size: 12px;"));
        column->addWidget(raw);
    }
}

// An overlay is passed only by the summary. It adds a chip and leaves the wind, visibility and sky
// of the period as they are.
QWidget* TafCard::buildDetails(const ResolvedTafPeriod& period, const ResolvedTafPeriod* overlay)
{
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("taf_details"));
    auto* flow = new FlowLayout(12, 4, group);
    const QString wind = windText(period);
    // Calm and variable winds have no direction to point to, so they get a plain icon.
    if (wind == QLatin1String("Calm") || !period.windDirDegrees) {
        flow->addWidget(tafDetail(QStringLiteral("taf_wind"), QStringLiteral("air"), wind));
    } else {
        // A wind direction says where the wind comes from, so half a turn is added: 270 becomes
        // 450, which rotates like 90 and points east. A north wind gives 180, so no reported
        // direction from 0 up ends in the zero that means unrotated.
        flow->addWidget(tafDetail(QStringLiteral("taf_wind"), QStringLiteral("navigation"), wind, *period.windDirDegrees + 180.0));
    }
    if (period.visibilityMi) {
        flow->addWidget(tafDetail(QStringLiteral("taf_vis"), QStringLiteral("visibility"), visibilityText(*period.visibilityMi)));
    }
    const QString sky = skyText(period, m_units.altitude);
    if (!sky.isEmpty()) {
        flow->addWidget(tafDetail(QStringLiteral("taf_sky"), period.ceilingFt() ? QStringLiteral("cloud") : QStringLiteral("cloud_queue"),
                                  sky));
    }
    for (const QString& wx : period.weatherPhenomena) {
        const bool severe = isSevereWx(wx);
        QLabel* chip = severe ? tafChip(wx, QStringLiteral("#FBBF24"), AppTheme::rgba(QColor::fromRgba(0xFFFBBF24), 0.15))
                              : tafChip(wx, QStringLiteral("#CBD5E1"), QStringLiteral("#334155"), false);
        chip->setObjectName(severe ? QStringLiteral("taf_wx_severe") : QStringLiteral("taf_wx"));
        flow->addWidget(chip);
    }
    if (overlay) {
        flow->addWidget(tafOverlayChip(*overlay));
    }
    return group;
}

QWidget* TafCard::buildNowSummary(const std::vector<ResolvedTafPeriod>& periods, const QDateTime& now)
{
    // Before the forecast starts or after it ends no base period holds now, and the first period
    // stands in. The vector must not be empty.
    const ResolvedTafPeriod* shown = tafCurrentBase(periods, now);
    if (!shown) {
        shown = &periods.front();
    }
    const ResolvedTafPeriod* overlay = nullptr;
    for (const ResolvedTafPeriod& p : periods) {
        // If several overlays hold now, the first in the list is shown and the others are left
        // out.
        if (p.isOverlay && p.contains(now)) {
            overlay = &p;
            break;
        }
    }
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("taf-now-summary"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (shown->flightCategory) {
        auto* badge = new FlightCategoryBadge(storedText(*shown->flightCategory), FlightCategoryBadgeSize::small);
        layout->addWidget(badge, 0, Qt::AlignVCenter);
    }
    layout->addWidget(buildDetails(*shown, overlay), 1, Qt::AlignVCenter);
    return row;
}

QWidget* TafCard::buildPeriodList(const std::vector<ResolvedTafPeriod>& periods, const QDateTime& now)
{
    const ResolvedTafPeriod* current = tafCurrentBase(periods, now);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("taf-period-list"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (std::size_t i = 0; i < periods.size(); ++i) {
        const ResolvedTafPeriod& period = periods[i];
        // Comparing addresses works because current points into this same vector, and it marks at
        // most one row even if two periods are equal in content.
        const bool isCurrent = &period == current;
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("taf-period-row-%1").arg(i));
        row->setAttribute(Qt::WA_StyledBackground);
        row->setProperty("current", isCurrent);
        // The row's own name is used as selector, so the background does not reach the labels and
        // chips inside.
        row->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 6px; }")
                               .arg(row->objectName(), isCurrent ? AppTheme::rgba(QColor::fromRgba(0xFF334155), 0.45)
                                                                 : AppTheme::rgba(QColor::fromRgba(0xFF0F172A), 0.5)));
        auto* outer = new QHBoxLayout(row);
        // The indent sets an overlay apart from the base periods.
        outer->setContentsMargins(period.isOverlay ? 14 : 0, 0, 8, 0);
        outer->setSpacing(10);
        auto* stripe = new QWidget;
        stripe->setFixedWidth(4);
        stripe->setAttribute(Qt::WA_StyledBackground);
        stripe->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(categoryColor(period.flightCategory).name()));
        outer->addWidget(stripe);
        auto* content = new QVBoxLayout;
        content->setContentsMargins(0, 6, 0, 6);
        content->setSpacing(4);
        auto* first = new QHBoxLayout;
        first->setSpacing(6);
        auto* hours = new QLabel(QStringLiteral("<span style='color:#E2E8F0;font-weight:bold'>%1</span><span style='color:#64748B'>–%2</span>")
                                     .arg(formatHour(period.fromTime, m_units.time), formatHour(period.toTime, m_units.time)));
        hours->setObjectName(QStringLiteral("taf_period_hours"));
        hours->setStyleSheet(QStringLiteral("font-family: monospace; font-size: 13px;"));
        first->addWidget(hours);
        // Counted from the start of validity to the start of the period, so a period that begins
        // on the first day and runs past midnight gets no "+1d".
        const int offset = dayOffset(m_taf, period.fromTime, m_units.time);
        if (offset > 0) {
            auto* day = new QLabel(QStringLiteral("+%1d").arg(offset));
            day->setObjectName(QStringLiteral("taf_period_day"));
            day->setStyleSheet(QStringLiteral("color: #64748B; font-size: 10px;"));
            first->addWidget(day);
        }
        // Overlays name their kind on a chip. Of the base periods only BECMG is marked; the others
        // show just their hours.
        if (period.isOverlay) {
            first->addWidget(tafOverlayChip(period));
        } else if (period.changeIndicator == QStringLiteral("BECMG")) {
            first->addWidget(tafChip(QStringLiteral("BECMG"), QStringLiteral("#94A3B8"), QStringLiteral("#334155")));
        }
        if (isCurrent) {
            QLabel* chip = tafChip(QStringLiteral("NOW"), QStringLiteral("white"), QStringLiteral("#475569"));
            chip->setObjectName(QStringLiteral("taf-now-chip"));
            first->addWidget(chip);
        }
        first->addStretch();
        if (period.flightCategory) {
            first->addWidget(new FlightCategoryBadge(storedText(*period.flightCategory), FlightCategoryBadgeSize::small));
        }
        content->addLayout(first);
        // No overlay is passed, since an overlay row already has its chip in the line above.
        content->addWidget(buildDetails(period, nullptr));
        outer->addLayout(content, 1);
        column->addWidget(row);
    }
    return list;
}

} // namespace qm
