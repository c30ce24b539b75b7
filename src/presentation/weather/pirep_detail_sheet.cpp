/*
 * Builds the detail view of one pilot report and formats its values. The constructor lays out
 * everything once from the stored report and the given time: a header, two cards that are present
 * in every case, then sections only for the data the report has, and the raw text last. The static
 * text functions hold the formatting rules and need no widget. open puts the view into an adaptive
 * sheet and ties its close request to the sheet's dismissal.
 */
#include "presentation/weather/pirep_detail_sheet.h"

#include "presentation/common/app_theme.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/material_icons.h"
#include "presentation/weather/hazard_sheet_parts.h"
#include "presentation/weather/pirep_colors.h"
#include "presentation/weather/pirep_display.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qm {
namespace {

using Parts = HazardSheetParts;

// ageText and ageColor both use this value, so the words and the colour of one report rest on the
// same number of minutes.
qint64 pirepAgeMinutes(const Pirep& pirep, const QDateTime& now)
{
    // Integer division truncates toward zero, so a future report reads a negative age.
    return (now.toMSecsSinceEpoch() - pirep.reportTime().toMSecsSinceEpoch()) / 60'000;
}

// A plain card: icon, upper-cased label, value in a monospace face.
QWidget* pirepInfoCard(const QString& objectName, const QString& icon, const QString& label, const QString& value)
{
    QWidget* card = Parts::tintedBox(objectName, QColor::fromRgba(0xFF1E293B), 0.6, 1.0);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(Parts::icon(icon, 14, QColor::fromRgba(0xFF94A3B8)));
    top->addWidget(Parts::caption(label.toUpper()), 1);
    column->addLayout(top);
    auto* text = new QLabel(value);
    // The value label's name derives from the card's, so "pirep_detail_sky" holds
    // "pirep_detail_sky_value" and each card's value can be found on its own.
    text->setObjectName(objectName + QStringLiteral("_value"));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: #F1F5F9; font-family: monospace; font-size: 15px; font-weight: 600;"));
    column->addWidget(text);
    return card;
}

// A turbulence or icing section in its colour.
QWidget* pirepHazardSection(const QString& objectName, const QString& icon, const QString& title, const QColor& color,
                            const std::optional<QString>& intensity, const std::optional<QString>& type, std::optional<int> baseFt,
                            std::optional<int> topFt)
{
    QWidget* box = Parts::tintedBox(objectName, color, 0.1, 0.3);
    // The colour is also kept as a property, so it can be read back without parsing a style sheet.
    box->setProperty("color", color);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(Parts::icon(icon, 18, color));
    auto* heading = new QLabel(title);
    heading->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: bold; letter-spacing: 1px;").arg(color.name()));
    top->addWidget(heading, 1);
    column->addLayout(top);
    auto* values = new QHBoxLayout;
    values->setSpacing(24);
    // Adds one caption-over-value column to the shared row. It captures by reference, which is
    // fine while it is called only inside this function.
    const auto valueColumn = [&](const QString& caption, const QString& text, const QString& name, const QString& style) {
        auto* c = new QVBoxLayout;
        c->setSpacing(2);
        c->addWidget(Parts::caption(caption));
        auto* label = new QLabel(text);
        label->setObjectName(name);
        label->setStyleSheet(style);
        c->addWidget(label);
        values->addLayout(c);
    };
    // A section can appear without an intensity; it then reads "Unknown" in the colour PirepColors
    // gives a missing value.
    valueColumn(QStringLiteral("INTENSITY"), intensity.value_or(QStringLiteral("Unknown")), objectName + QStringLiteral("_intensity"),
                QStringLiteral("color: %1; font-family: monospace; font-size: 15px; font-weight: bold;").arg(color.name()));
    if (type) {
        valueColumn(QStringLiteral("TYPE"), *type, objectName + QStringLiteral("_type"), QStringLiteral("color: #E2E8F0; font-size: 14px;"));
    }
    // The stretch takes the spare width, so the one or two columns stay together at the left.
    values->addStretch();
    column->addLayout(values);
    // An empty text means neither base nor top is known, and the altitude row is left out
    // altogether.
    const QString band = PirepDetailSheet::bandText(baseFt, topFt);
    if (!band.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->addWidget(Parts::icon(QStringLiteral("height"), 14, QColor::fromRgba(0xFF94A3B8)));
        auto* label = new QLabel(band);
        label->setObjectName(objectName + QStringLiteral("_band"));
        label->setStyleSheet(QStringLiteral("color: #CBD5E1; font-family: monospace; font-size: 13px;"));
        row->addWidget(label, 1);
        column->addLayout(row);
    }
    return box;
}

} // namespace

// Shortens an altitude in three steps: below 1000, negatives included, the number stays as it is;
// whole thousands lose their zeros; the rest is rounded to a tenth of a thousand.
QString PirepDetailSheet::altitudeText(int feet)
{
    if (feet < 1000) {
        return QString::number(feet);
    }
    if (feet % 1000 == 0) {
        return QString::number(feet / 1000) + QLatin1Char('k');
    }
    // Rounding to hundreds first gives 12345 -> 123 -> "12.3k". A value just under a whole
    // thousand keeps its decimal: 12960 becomes "13.0k", while 13000 took the branch above.
    return QString::number(std::round(feet / 100.0) / 10.0, 'f', 1) + QLatin1Char('k');
}

QString PirepDetailSheet::ageText(const Pirep& pirep, const QDateTime& now)
{
    const qint64 minutes = pirepAgeMinutes(pirep, now);
    // Hours are truncated too, so 119 minutes reads "1 hr ago". There is no larger unit: 1500
    // minutes reads "25 hr ago".
    if (minutes < 60) {
        return QString::number(minutes) + QStringLiteral(" min ago");
    }
    return QString::number(minutes / 60) + QStringLiteral(" hr ago");
}

QColor PirepDetailSheet::ageColor(const Pirep& pirep, const QDateTime& now)
{
    // The limit is exclusive: at exactly 60 minutes the text already says "1 hr ago" but the
    // colour is still grey, and 61 minutes turns it amber.
    return QColor::fromRgba(pirepAgeMinutes(pirep, now) > 60 ? 0xFFFBBF24 : 0xFF94A3B8);
}

QString PirepDetailSheet::timeLine(const Pirep& pirep, const QDateTime& now)
{
    // The conversion to UTC has to come before formatting, because the "Z" suffix declares the
    // digits to be UTC.
    return pirep.reportTime().toUTC().toString(QStringLiteral("HHmm")) + QStringLiteral("Z (") + ageText(pirep, now) + QLatin1Char(')');
}

QString PirepDetailSheet::bandText(std::optional<int> baseFt, std::optional<int> topFt)
{
    // The case with both ends must come first, since the single-end tests below would also be true
    // for it. The order of base and top is not checked.
    if (baseFt && topFt) {
        return altitudeText(*baseFt) + QLatin1Char('-') + altitudeText(*topFt) + QStringLiteral(" ft");
    }
    if (baseFt) {
        return altitudeText(*baseFt) + QStringLiteral(" ft+");
    }
    // With only a top known, the band is taken to start at the surface.
    if (topFt) {
        return QStringLiteral("SFC-") + altitudeText(*topFt) + QStringLiteral(" ft");
    }
    return {};
}

QString PirepDetailSheet::skyText(const Pirep& pirep)
{
    // The dashes stand in for a missing cover, so a ceiling alone still reads as a pair. The
    // ceiling keeps its full digits and does not pass through altitudeText.
    QString text = pirep.skyCover.value_or(QStringLiteral("---"));
    if (pirep.ceilingFt) {
        text += QLatin1Char(' ') + QString::number(*pirep.ceilingFt) + QStringLiteral(" ft");
    }
    return text;
}

QString PirepDetailSheet::visibilityText(double miles)
{
    // The shortest form that reads back as the same double avoids digits such as 0.1000000001, but
    // it drops the fraction of whole numbers: 5 gives "5", completed to "5.0" below.
    QString number = QString::number(miles, 'g', QLocale::FloatingPointShortest);
    // An exponent form such as "1e-05" must not get ".0" appended, as that would no longer be a
    // number.
    if (!number.contains(QLatin1Char('.')) && !number.contains(QLatin1Char('e'))) {
        number += QStringLiteral(".0");
    }
    return number + QStringLiteral(" SM");
}

// The report is moved into m_pirep, so the body must read the member and not the parameter. The
// time is used only during construction, so the age shown does not advance while the sheet stays
// open.
PirepDetailSheet::PirepDetailSheet(Pirep pirep, QDateTime now, QWidget* parent) : QWidget(parent), m_pirep(std::move(pirep))
{
    setObjectName(QStringLiteral("pirep_detail_sheet"));
    setStyleSheet(QStringLiteral("#pirep_detail_sheet { background: #0F172A; }"));
    // The header shares its colour and icon with the map marker, because both ask
    // resolvePirepDisplay.
    const PirepDisplay display = resolvePirepDisplay(m_pirep);
    const QColor accent = display.color;
    const bool urgent = m_pirep.isUrgent();
    setProperty("accentColor", accent);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);

    QWidget* header = Parts::tintedBox(QStringLiteral("pirep_detail_header"), accent, 0.15, 0.3);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 12, 8, 12);
    headerRow->setSpacing(12);
    auto* disc = new QLabel(MaterialIcons::glyph(display.icon));
    disc->setObjectName(QStringLiteral("pirep_detail_icon"));
    disc->setProperty("icon", display.icon);
    disc->setFont(MaterialIcons::font(24));
    disc->setFixedSize(44, 44);
    disc->setAlignment(Qt::AlignCenter);
    // The radius of 22 is half the fixed side of 44, which makes the label a circle; change both
    // together.
    disc->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 22px; border: 3px solid %2;")
                            .arg(accent.name(), AppTheme::rgba(accent, 0.4)));
    headerRow->addWidget(disc, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* title = new QLabel(urgent ? QStringLiteral("URGENT PIREP") : QStringLiteral("PIREP"));
    title->setObjectName(QStringLiteral("pirep_detail_title"));
    title->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 18px; font-weight: bold;"));
    titleRow->addWidget(title);
    // Urgency shows in the title and in this badge, not in the accent, which follows the reported
    // condition.
    titleRow->addWidget(Parts::badge(QStringLiteral("pirep_detail_type"), m_pirep.reportType,
                                     QColor::fromRgba(urgent ? 0xFFEF4444 : 0xFF94A3B8), urgent ? 0.3 : 0.2));
    titleRow->addStretch();
    titles->addLayout(titleRow);
    const QColor ageColor = PirepDetailSheet::ageColor(m_pirep, now);
    auto* time = new QLabel(timeLine(m_pirep, now));
    time->setObjectName(QStringLiteral("pirep_detail_time"));
    time->setProperty("color", ageColor);
    time->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(ageColor.name()));
    titles->addWidget(time);
    headerRow->addLayout(titles, 1);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("pirep_detail_close"));
    close->setIcon(MaterialIcons::icon(QStringLiteral("close")));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    // The view does not close itself; it only emits the request, and whoever hosts it must act on
    // it, as open does.
    connect(close, &QToolButton::clicked, this, &PirepDetailSheet::closeRequested);
    headerRow->addWidget(close, 0, Qt::AlignTop);
    column->addWidget(header);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    // Altitude and aircraft cards appear even without data, reading "Unknown"; equal stretch
    // factors share the row's width between them.
    cards->addWidget(pirepInfoCard(QStringLiteral("pirep_detail_altitude"), QStringLiteral("height"), QStringLiteral("Altitude"),
                                   m_pirep.altitudeFt ? altitudeText(*m_pirep.altitudeFt) + QStringLiteral(" ft") : QStringLiteral("Unknown")),
                     1);
    cards->addWidget(pirepInfoCard(QStringLiteral("pirep_detail_aircraft"), QStringLiteral("flight"), QStringLiteral("Aircraft"),
                                   m_pirep.aircraftType.value_or(QStringLiteral("Unknown"))),
                     1);
    column->addLayout(cards);

    // Turbulence and icing are tested independently, so a report with both shows both sections,
    // each in its own colour, although the header accent follows turbulence.
    if (m_pirep.hasTurbulence()) {
        column->addWidget(pirepHazardSection(QStringLiteral("pirep_detail_turbulence"), QStringLiteral("air"), QStringLiteral("TURBULENCE"),
                                             PirepColors::forTurbulence(m_pirep.turbulenceIntensity), m_pirep.turbulenceIntensity,
                                             m_pirep.turbulenceType, m_pirep.turbulenceBaseFt, m_pirep.turbulenceTopFt));
    }
    if (m_pirep.hasIcing()) {
        column->addWidget(pirepHazardSection(QStringLiteral("pirep_detail_icing"), QStringLiteral("ac_unit"), QStringLiteral("ICING"),
                                             PirepColors::forIcing(m_pirep.icingIntensity), m_pirep.icingIntensity, m_pirep.icingType,
                                             m_pirep.icingBaseFt, m_pirep.icingTopFt));
    }
    // Any reported visibility is shown here, while resolvePirepDisplay lets it set the accent only
    // below 3 miles.
    if (m_pirep.flightVisibilityMi) {
        column->addWidget(pirepInfoCard(QStringLiteral("pirep_detail_visibility"), QStringLiteral("visibility"), QStringLiteral("Flight Visibility"),
                                        visibilityText(*m_pirep.flightVisibilityMi)));
    }
    // Either value is enough for the card; skyText fills in for a missing cover.
    if (m_pirep.ceilingFt || m_pirep.skyCover) {
        column->addWidget(pirepInfoCard(QStringLiteral("pirep_detail_sky"), QStringLiteral("cloud"), QStringLiteral("Sky Condition"), skyText(m_pirep)));
    }
    if (!m_pirep.weatherPhenomena.isEmpty()) {
        column->addWidget(pirepInfoCard(QStringLiteral("pirep_detail_weather"), QStringLiteral("water_drop"), QStringLiteral("Weather"),
                                        m_pirep.weatherPhenomena.join(QStringLiteral(", "))));
    }
    column->addWidget(Parts::caption(QStringLiteral("RAW TEXT")));
    auto* raw = new QLabel(m_pirep.rawText);
    raw->setObjectName(QStringLiteral("pirep_detail_raw"));
    raw->setWordWrap(true);
    // The raw text can be selected with the mouse, so it can be copied.
    raw->setTextInteractionFlags(Qt::TextSelectableByMouse);
    raw->setMinimumHeight(36);
    raw->setStyleSheet(QStringLiteral("color: #E2E8F0; font-family: monospace; font-size: 12px; background: #020617;"
                                      " border: 1px solid #1E293B; border-radius: 8px; padding: 10px;"));
    column->addWidget(raw);
    // Surplus height collects below the raw text instead of spreading the cards apart.
    column->addStretch();
}

AdaptiveSheet* PirepDetailSheet::open(QWidget* context, const Pirep& pirep, const QDateTime& now)
{
    AdaptiveSheetOptions options;
    // The dialog limits and the child sizes serve the two forms the sheet can take. The initial
    // and maximum child sizes are equal, so raising only the first would put it above the limit.
    options.dialogMaxWidth = 500;
    options.dialogMaxHeight = 600;
    options.initialChildSize = 0.75;
    options.maxChildSize = 0.75;
    return AdaptiveSheet::open(
        context,
        [pirep, now](AdaptiveSheet& sheet) {
            auto* details = new PirepDetailSheet(pirep, now);
            // The sheet is also the connection's context object, so Qt drops the connection when
            // the sheet is destroyed and the captured reference is not used after that.
            QObject::connect(details, &PirepDetailSheet::closeRequested, &sheet, [&sheet] { sheet.dismiss(); });
            return HazardSheetParts::fitToSheet(sheet, details);
        },
        options);
}

} // namespace qm
