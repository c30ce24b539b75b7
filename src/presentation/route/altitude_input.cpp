/*
 * Shows the cruise altitude on a chip and lets the pilot choose another, with the route's course
 * and the winds aloft as guidance. setValues supplies the altitude, forecast and waypoints; a
 * click runs showPicker, which lists altitudes for the course and flight rules and can lead on to
 * showCustomDialog for a typed value. Altitudes are held and reported in feet. A choice goes to
 * the host through m_onChanged, and the chip follows only when the host calls setValues. Both
 * sheets are awaited, so the control may be gone when they answer.
 */
#include "presentation/route/altitude_input.h"

#include "presentation/common/app_theme.h"

#include "domain/common/geodesy.h"
#include "domain/flight_plan/cruise_altitudes.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/material_icons.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/route/route_panel_kit.h"
#include "presentation/common/layout_items.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace qm {
namespace {

constexpr double kAltitudeFeetPerMetre = 1.0 / 0.3048;
// The picker answers with one int, which is either an altitude in feet or one of these two codes.
// The codes must therefore stay values that no listed altitude can have.
constexpr int kAltitudePickerCustom = -1;
constexpr int kAltitudePickerClear = 0;

// Initial great-circle course on a sphere, in degrees true from 0 up to 360. From 0°N 0°E to 0°N
// 1°E, x is 0 and y is positive, giving 90; the way back gives -90, which becomes 270. Crossing
// the antimeridian needs no special case: from 179° to -179° the difference is -358°, whose sine
// and cosine are those of 2°.
double altitudeInitialCourse(LatLng from, LatLng to)
{
    const double rad = std::numbers::pi / 180.0;
    const double phi1 = from.latitude * rad;
    const double phi2 = to.latitude * rad;
    const double dLambda = (to.longitude - from.longitude) * rad;
    const double y = std::sin(dLambda) * std::cos(phi2);
    const double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda);
    double course = std::atan2(y, x) / rad;
    if (course < 0) {
        course += 360.0;
    }
    return course;
}

// The text colour is used opaque, since name() leaves out the alpha; the background is the second
// colour at a fifth of its strength.
QString altitudeBadgeStyle(QRgb text, QRgb back)
{
    return QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 1px 5px; font-size: 11px; font-weight: 700;")
        .arg(QColor::fromRgba(text).name(), AppTheme::rgba(back, 0.2));
}

QPushButton* altitudeMenuRow(const QString& key, QWidget* parent)
{
    auto* row = new QPushButton(parent);
    row->setObjectName(key);
    row->setCursor(Qt::PointingHandCursor);
    row->setFixedHeight(34);
    row->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; border-radius: 6px; }"
                                      "QPushButton:hover { background: rgba(51,65,85,160); }"));
    return row;
}

} // namespace

AltitudeInput::AltitudeInput(Changed onChanged, QWidget* parent) : QPushButton(parent), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("key_altitude_input"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Select cruise altitude"));
    setFixedHeight(26);
    setIconSize(QSize(15, 15));
    setLayoutDirection(Qt::LeftToRight);
    // QCoro starts the coroutine at once and keeps it running after the task object is destroyed,
    // so nothing has to hold the task while the picker is open.
    connect(this, &QPushButton::clicked, this, [this] {
        QCoro::Task<> picking = showPicker();
        Q_UNUSED(picking);
    });
    refresh();
}

// Replaces all three values together, so a missing altitude or forecast clears the earlier one.
// The VFR or IFR choice is not part of them and stays as the pilot left it.
void AltitudeInput::setValues(std::optional<int> cruiseAltitude, std::optional<WindsAloftForecast> forecast, std::vector<Waypoint> waypoints)
{
    m_altitude = cruiseAltitude;
    m_forecast = std::move(forecast);
    m_waypoints = std::move(waypoints);
    refresh();
}

void AltitudeInput::refresh()
{
    const bool set = m_altitude.has_value();
    setText(set ? formatAltitude(*m_altitude) + QStringLiteral("  ▾") : QStringLiteral("Altitude  ▾"));
    setIcon(MaterialIcons::icon(QStringLiteral("height"), QColor::fromRgba(set ? RoutePanelKit::cyan : 0xFF94A3B8)));
    setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 12px; padding: 0 8px; background: transparent;"
                                 " font-size: 12px; font-weight: 600; } QPushButton:hover { background: rgba(51,65,85,160); }")
                      .arg(set ? QStringLiteral("#E2E8F0") : QStringLiteral("#94A3B8"),
                           set ? AppTheme::rgba(RoutePanelKit::cyan, 0.5) : QStringLiteral("#334155")));
}

// Decides how the custom dialog shows and reads its number; formatAltitude writes feet or flight
// levels whatever this returns. Feet when no preferences holder is found.
AltitudeUnits AltitudeInput::altitudeUnits() const
{
    const PreferencesBloc* preferences = HolderScope::find<PreferencesBloc>(this);
    return preferences ? preferences->state().preferences.altitudeUnits : AltitudeUnits::ft;
}

// From 18,000 ft up the altitude is written as a flight level, rounded to the nearest hundred
// feet: 18000 gives FL180. Below that the thousands and the remainder are joined by a comma, the
// remainder padded to three digits: 3000 gives 3 and 000, so 3,000'.
QString AltitudeInput::formatAltitude(int feet)
{
    if (feet >= 18000) {
        return QStringLiteral("FL") + QString::number(static_cast<int>(std::lround(feet / 100.0)));
    }
    return QString::number(feet / 1000) + QLatin1Char(',') + QStringLiteral("%1").arg(feet % 1000, 3, 10, QLatin1Char('0')) +
           QLatin1Char('\'');
}

// Mean true course of the route, with each leg weighted by its length in metres so that a short
// leg near an airport counts less than a long one. Fewer than two waypoints make no leg and give
// no course.
std::optional<double> AltitudeInput::averageCourse(const std::vector<Waypoint>& waypoints)
{
    if (waypoints.size() < 2) {
        return std::nullopt;
    }
    std::vector<CourseLeg> legs;
    // Written as i + 1 < size so that the last waypoint starts no leg: four waypoints give three
    // legs.
    for (std::size_t i = 0; i + 1 < waypoints.size(); ++i) {
        const LatLng from = waypoints[i].location;
        const LatLng to = waypoints[i + 1].location;
        double weight = 0;
        try {
            const double metres = Geodesy::distanceMeters(from, to);
            // A length that is not finite would spoil the whole mean, so such a leg gets no
            // weight.
            weight = std::isfinite(metres) ? metres : 0.0;
        } catch (const std::exception&) {
            weight = 0; // the ellipsoid formula did not converge: the leg does not count
        }
        legs.push_back(CourseLeg{altitudeInitialCourse(from, to), weight});
    }
    return meanCourse(legs);
}

// The course the altitude rule is judged by: magnetic when the variation is known, otherwise the
// true course unchanged. showPicker works out its magnetic flag from the same two conditions, so
// the hint's M or T matches what is returned here; change both together.
std::optional<double> AltitudeInput::ruleCourse() const
{
    const std::optional<double> course = averageCourse(m_waypoints);
    if (course && m_variation) {
        return magneticCourse(*course, *m_variation);
    }
    return course;
}

QString AltitudeInput::hemisphereHint(double course, bool magnetic)
{
    // The remainder turns a course that rounds up to 360 into 000, as 359.7 does. The hemisphere
    // below is judged on the unrounded course, so 179.6 is written as 180 but still judged as
    // 179.6.
    const int rounded = static_cast<int>(std::lround(course)) % 360;
    const bool east = hemisphereForCourse(course) == CruiseHemisphere::east;
    return QStringLiteral("Course %1°%2 — %3 altitudes")
        .arg(rounded, 3, 10, QLatin1Char('0'))
        .arg(magnetic ? QLatin1Char('M') : QLatin1Char('T'))
        .arg(east ? QStringLiteral("eastbound: odd") : QStringLiteral("westbound: even"));
}

// The wind along the course in whole knots, positive for a headwind, as the wind's direction is
// where it blows from. On course 270, 20 kt from 300 gives 20 × cos 30° = 17 on the nose, and 20
// kt from 090 gives -20, a tailwind. The course must be true, like the winds. No forecast, no
// level for the altitude or no direction gives no value, which is different from 0.
std::optional<int> AltitudeInput::windComponent(const WindsAloftForecast* forecast, int altitudeFt, double course)
{
    if (!forecast) {
        return std::nullopt;
    }
    const std::optional<WindsAloftLevel> level = forecast->getWindAtAltitude(altitudeFt);
    if (!level || !level->windDirDegrees) {
        return std::nullopt;
    }
    const double rad = std::numbers::pi / 180.0;
    return static_cast<int>(std::lround(level->windSpeedKt * std::cos((*level->windDirDegrees - course) * rad)));
}

// The sign becomes a word: -20 reads "20kt tail". Zero counts as head, and the arrow and colour in
// the picker draw the line at the same place.
QString AltitudeInput::windComponentText(int component)
{
    return QString::number(std::abs(component)) + QStringLiteral("kt ") + (component >= 0 ? QStringLiteral("head") : QStringLiteral("tail"));
}

// Reads a whole number in the pilot's unit and returns feet. A comma or a decimal point makes
// toInt fail, so "8,500" is refused. 2590 m becomes 8497 ft. The limit applies after conversion:
// 13716 m is exactly 45,000 ft and accepted, while 13717 m is 45,003 ft and refused.
std::optional<int> AltitudeInput::parseCustomAltitude(const QString& text, AltitudeUnits units)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    const int feet = units == AltitudeUnits::m ? static_cast<int>(std::lround(value * kAltitudeFeetPerMetre)) : value;
    if (value < 1 || feet < 1 || feet > 45000) {
        return std::nullopt;
    }
    return feet;
}

// Opens the picker and acts on its answer. Everything the sheet shows is copied before the wait,
// so a setValues call meanwhile does not alter an open picker; the VFR or IFR choice alone is read
// from the control and written back to it.
QCoro::Task<> AltitudeInput::showPicker()
{
    QPointer<AltitudeInput> self(this);
    // Winds are true: their components take the true course; the altitude rule the magnetic one.
    const std::optional<double> course = averageCourse(m_waypoints);
    const std::optional<double> rule = ruleCourse();
    const bool magnetic = course && m_variation;
    const std::optional<int> current = m_altitude;
    const std::optional<WindsAloftForecast> forecast = m_forecast;
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 280;
    options.dialogMaxHeight = 500;
    options.initialChildSize = 0.6;
    // The control is captured as a QPointer and the rest by value, because the sheet may still be
    // open when the control is destroyed.
    AdaptiveSheet::Builder builder = [self, course, rule, magnetic, current, forecast](AdaptiveSheet& sheet) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("altitude_picker"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(10, 10, 10, 8);
        column->setSpacing(6);
        // 1. VFR | IFR.
        auto* toggle = new QHBoxLayout;
        toggle->setSpacing(0);
        auto* vfr = new QPushButton(QStringLiteral("VFR"), content);
        vfr->setObjectName(QStringLiteral("altitude_rules_vfr"));
        auto* ifr = new QPushButton(QStringLiteral("IFR"), content);
        ifr->setObjectName(QStringLiteral("altitude_rules_ifr"));
        for (QPushButton* b : {vfr, ifr}) {
            b->setCursor(Qt::PointingHandCursor);
            b->setFixedHeight(30);
            toggle->addWidget(b, 1);
        }
        column->addLayout(toggle);
        // 2. The hemisphere hint.
        if (rule) {
            auto* hint = RoutePanelKit::label(hemisphereHint(*rule, magnetic), 0xFF94A3B8, 12, QFont::Normal, content);
            hint->setObjectName(QStringLiteral("key_altitude_rule_hint"));
            column->addWidget(hint);
        }
        column->addWidget(RoutePanelKit::divider(content));
        // 3. The altitudes, rebuilt when the rules change.
        auto* scroll = new QScrollArea(content);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setMinimumHeight(200);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        scroll->viewport()->setAutoFillBackground(false);
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("altitude_list"));
        list->setAutoFillBackground(false);
        list->setStyleSheet(QStringLiteral("#altitude_list { background: transparent; }"));
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        scroll->setWidget(list);
        column->addWidget(scroll, 1);
        column->addWidget(RoutePanelKit::divider(content));
        // The click handlers below keep copies of this lambda after the builder has returned, so
        // the builder's locals are captured by value. The sheet is captured by reference and is
        // also the context object of those connections, which end with it.
        const auto fill = [&sheet, list, rows, vfr, ifr, course, rule, current, forecast](bool isIfr) {
            const auto segment = [](QPushButton* b, bool on) {
                b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid #334155; font-weight: 700; }")
                                     .arg(on ? QStringLiteral("#0F172A") : QStringLiteral("#CBD5E1"),
                                          on ? QStringLiteral("#22D3EE") : QStringLiteral("transparent")));
            };
            segment(vfr, !isIfr);
            segment(ifr, isIfr);
            // Emptied first, since the rows of the other flight rules and the stretch below them
            // would otherwise stay above the new ones.
            LayoutItems::clear(rows);
            for (const int altitude : cruiseAltitudes(rule, isIfr)) {
                QPushButton* row = altitudeMenuRow(QStringLiteral("altitude_%1").arg(altitude), list);
                auto* line = new QHBoxLayout(row);
                line->setContentsMargins(6, 0, 6, 0);
                line->setSpacing(8);
                // An empty optional equals no altitude, so nothing is checked when none is set. A
                // custom altitude that is not in the list has no check mark either.
                auto* check = new QLabel(current == altitude ? MaterialIcons::glyph(QStringLiteral("check")) : QString(), row);
                check->setFont(MaterialIcons::font(16));
                check->setFixedWidth(18);
                check->setStyleSheet(QStringLiteral("color: #22D3EE;"));
                line->addWidget(check);
                auto* text = new QLabel(formatAltitude(altitude), row);
                text->setFont(RoutePanelKit::mono(14));
                text->setStyleSheet(QStringLiteral("color: #F1F5F9;"));
                line->addWidget(text);
                line->addStretch();
                // The chip is left out when there is no course or no wind for this altitude, so
                // missing data does not look like calm air. A headwind is red and a tailwind
                // green.
                if (course) {
                    if (const std::optional<int> wind = windComponent(forecast ? &*forecast : nullptr, altitude, *course)) {
                        const bool head = *wind >= 0;
                        auto* chip = new QLabel((head ? QStringLiteral("↑ ") : QStringLiteral("↓ ")) + windComponentText(*wind), row);
                        chip->setObjectName(QStringLiteral("altitude_wind_%1").arg(altitude));
                        chip->setStyleSheet(head ? altitudeBadgeStyle(0xFFF87171, 0xFFEF4444) : altitudeBadgeStyle(0xFF4ADE80, 0xFF22C55E));
                        line->addWidget(chip, 0, Qt::AlignVCenter);
                    }
                }
                // Odd thousands are marked E and even ones W, and the integer division drops the
                // VFR 500 ft: 3500 gives 3 and E, 4500 gives 4 and W. The badge depends on the
                // altitude alone, so it also shows without a course.
                const bool eastward = (altitude / 1000) % 2 == 1;
                auto* badge = new QLabel(eastward ? QStringLiteral("E") : QStringLiteral("W"), row);
                badge->setAlignment(Qt::AlignCenter);
                badge->setFixedWidth(22);
                badge->setStyleSheet(eastward ? altitudeBadgeStyle(0xFF4ADE80, 0xFF22C55E) : altitudeBadgeStyle(0xFFFBBF24, 0xFFF59E0B));
                line->addWidget(badge, 0, Qt::AlignVCenter);
                QObject::connect(row, &QPushButton::clicked, &sheet, [&sheet, altitude] { sheet.pop(altitude); });
                rows->addWidget(row);
            }
            rows->addStretch();
        };
        fill(self ? self->m_ifr : false);
        // The choice is stored on the control at once, so it lasts even if the picker is then
        // dismissed, and the custom dialog and the next picker start from it. The list is refilled
        // even when the control is gone.
        QObject::connect(vfr, &QPushButton::clicked, &sheet, [self, fill] {
            if (self) {
                self->m_ifr = false;
            }
            fill(false);
        });
        QObject::connect(ifr, &QPushButton::clicked, &sheet, [self, fill] {
            if (self) {
                self->m_ifr = true;
            }
            fill(true);
        });
        // 4. Custom and Clear.
        const auto action = [&](const QString& key, const QString& icon, const QString& label, int code) {
            QPushButton* row = altitudeMenuRow(key, content);
            row->setIcon(MaterialIcons::icon(icon, QColor(0xCB, 0xD5, 0xE1)));
            row->setText(QStringLiteral("  ") + label);
            row->setStyleSheet(row->styleSheet() + QStringLiteral("QPushButton { color: #E2E8F0; font-size: 13px; padding-left: 6px; }"));
            QObject::connect(row, &QPushButton::clicked, &sheet, [&sheet, code] { sheet.pop(code); });
            column->addWidget(row);
        };
        action(QStringLiteral("altitude_custom"), QStringLiteral("edit"), QStringLiteral("Custom altitude..."), kAltitudePickerCustom);
        action(QStringLiteral("altitude_clear"), QStringLiteral("clear"), QStringLiteral("Clear"), kAltitudePickerClear);
        return content;
    };
    auto picking = AdaptiveSheet::show<int>(this, std::move(builder), options);
    const std::optional<int> chosen = co_await std::move(picking);
    // Dismissed, or the control went while the picker was open.
    if (!chosen || !self) {
        co_return;
    }
    // Nothing of this control is touched after the custom dialog's wait, as the control may have
    // gone by then; the dialog reports its own result.
    if (*chosen == kAltitudePickerCustom) {
        auto custom = self->showCustomDialog();
        co_await std::move(custom);
        co_return;
    }
    if (self->m_onChanged) {
        // The clear code reaches the host as an empty optional, never as an altitude of 0.
        self->m_onChanged(*chosen == kAltitudePickerClear ? std::nullopt : std::optional<int>(*chosen));
    }
}

// Asks for an altitude in the pilot's unit and reports it in feet. The unit is read once, before
// the wait, so the prefilled number, the suffix and the parsing agree even if the preference
// changes while the dialog is open.
QCoro::Task<> AltitudeInput::showCustomDialog()
{
    QPointer<AltitudeInput> self(this);
    const AltitudeUnits units = altitudeUnits();
    const bool ifr = m_ifr;
    std::optional<int> shown = m_altitude;
    if (shown && units == AltitudeUnits::m) {
        // Feet to metres for display: 8500 ft is shown as 2591.
        shown = static_cast<int>(std::lround(*shown / kAltitudeFeetPerMetre));
    }
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 360;
    options.dialogMaxHeight = 340;
    options.initialChildSize = 0.5;
    AdaptiveSheet::Builder builder = [units, ifr, shown](AdaptiveSheet& sheet) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("altitude_custom_dialog"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(20, 14, 20, 14);
        column->setSpacing(10);
        column->addWidget(RoutePanelKit::label(QStringLiteral("Enter Cruise Altitude"), 0xFFFFFFFF, 17, QFont::Bold, content));
        auto* row = new QHBoxLayout;
        auto* field = new QLineEdit(content);
        field->setObjectName(QStringLiteral("altitude_custom_field"));
        field->setFont(RoutePanelKit::mono(16));
        const bool metres = units == AltitudeUnits::m;
        // The example follows the flight rules: 7000 ft is an odd thousand for IFR, and 8500 ft an
        // even thousand plus 500 for VFR. In metres they read 2134 and 2591.
        const int hintFeet = ifr ? 7000 : 8500;
        field->setPlaceholderText(QString::number(metres ? static_cast<int>(std::lround(hintFeet / kAltitudeFeetPerMetre)) : hintFeet));
        if (shown) {
            field->setText(QString::number(*shown));
        }
        row->addWidget(field, 1);
        auto* suffix = RoutePanelKit::label((metres ? QStringLiteral("m") : QStringLiteral("ft")) + QStringLiteral(" MSL"), 0xFF94A3B8, 13,
                                            QFont::Normal, content);
        suffix->setObjectName(QStringLiteral("altitude_custom_suffix"));
        row->addWidget(suffix);
        column->addLayout(row);
        const QStringList help = ifr ? QStringList{QStringLiteral("IFR cruising altitudes:"),
                                                   QStringLiteral("Westbound (180-359): Even thousands (4,000, 6,000...)"),
                                                   QStringLiteral("Eastbound (0-179): Odd thousands (3,000, 5,000...)")}
                                     : QStringList{QStringLiteral("VFR cruising altitudes:"),
                                                   QStringLiteral("Westbound (180-359): Even + 500 (4,500, 6,500...)"),
                                                   QStringLiteral("Eastbound (0-179): Odd + 500 (3,500, 5,500...)")};
        auto* helpLabel = RoutePanelKit::label(help.join(QLatin1Char('\n')), 0xFF94A3B8, 12, QFont::Normal, content);
        helpLabel->setObjectName(QStringLiteral("altitude_custom_help"));
        column->addWidget(helpLabel);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), content);
        cancel->setObjectName(QStringLiteral("altitude_custom_cancel"));
        auto* set = new QPushButton(QStringLiteral("Set"), content);
        set->setObjectName(QStringLiteral("altitude_custom_set"));
        set->setDefault(true);
        buttons->addWidget(cancel);
        buttons->addWidget(set);
        column->addLayout(buttons);
        // Cancelling pops no altitude, so the host is not called and the current altitude stays.
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        // Shared by the Set button and the Enter key. It captures the field's pointer and the unit
        // by value, because it runs after the builder has returned.
        const auto accept = [&sheet, field, units] {
            // An empty, non-numeric or out-of-range entry leaves the dialog open.
            if (const std::optional<int> feet = parseCustomAltitude(field->text(), units)) {
                sheet.pop(*feet);
            }
        };
        QObject::connect(set, &QPushButton::clicked, &sheet, accept);
        QObject::connect(field, &QLineEdit::returnPressed, &sheet, accept);
        field->setFocus();
        return content;
    };
    auto asking = AdaptiveSheet::show<int>(this, std::move(builder), options);
    const std::optional<int> feet = co_await std::move(asking);
    if (!feet || !self) {
        co_return;
    }
    // The value is already in feet, whichever unit it was typed in.
    if (self->m_onChanged) {
        self->m_onChanged(*feet);
    }
}

} // namespace qm
