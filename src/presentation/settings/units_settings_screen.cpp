/*
 * Lets the pilot pick units and the forecast time display from rows of joined buttons, and keeps
 * those rows in step with the preferences holder. The constructor builds the rows without knowing
 * any preference; the holder is looked up when the screen is shown, and its state then decides
 * which buttons are checked. A click goes from the button group to the holder as an update event,
 * and the holder's state change leads back to a redraw. Button ids are the numeric values of the
 * preference enums, which ties the order of the labels to those enums.
 */
#include "presentation/settings/units_settings_screen.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/screen_app_bar.h"
#include "presentation/preferences/preferences_bloc.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {

UnitsSettingsScreen::UnitsSettingsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("units_settings_screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new ScreenAppBar(QStringLiteral("Units"), QStringLiteral("/settings")));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 0, 16, 24);
    column->setSpacing(0);
    // The order matters: a label's position becomes its button id, and render and chosen cast that
    // id to and from the enum. "SM" at position 1 stands for the DistanceUnits value 1, so
    // reordering labels here would store the wrong unit.
    addSection(column, QStringLiteral("distance"), QStringLiteral("Distance"), {"NM", "SM", "KM"}, {"nm", "sm", "km"});
    addSection(column, QStringLiteral("altitude"), QStringLiteral("Altitude"), {"Feet", "Meters"}, {"ft", "m"});
    addSection(column, QStringLiteral("speed"), QStringLiteral("Speed"), {"Knots", "MPH", "KM/H"}, {"kts", "mph", "kmh"});
    addSection(column, QStringLiteral("temperature"), QStringLiteral("Temperature"), {QStringLiteral("°C"), QStringLiteral("°F")}, {"c", "f"});
    addSection(column, QStringLiteral("time"), QStringLiteral("Forecast Times"), {"Zulu (UTC)", "Local"}, {"zulu", "local"});
    column->addStretch();
    scroll->setWidget(new ConstrainedContent(body));
    outer->addWidget(scroll, 1);
}

// Adds a heading and one row of segments, and files their group under the key that render and
// chosen use. Labels and keys run in parallel, so keys needs at least as many entries as labels.
QButtonGroup* UnitsSettingsScreen::addSection(QVBoxLayout* column, const QString& key, const QString& title, const QStringList& labels,
                                              const QStringList& keys)
{
    column->addSpacing(24);
    auto* heading = new QLabel(title);
    QFont font = AppTheme::font(AppTheme::TextStyle::bodyMedium);
    font.setBold(true);
    font.setPixelSize(14);
    heading->setFont(font);
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::accent).name()));
    column->addWidget(heading);
    column->addSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    const QString border = QColor::fromRgba(AppTheme::muted).name();
    for (int i = 0; i < labels.size(); ++i) {
        auto* segment = new QPushButton(labels[i]);
        // The key "distance" with "nm" gives "units_distance_nm".
        segment->setObjectName(QStringLiteral("units_") + key + u'_' + keys[i]);
        segment->setCheckable(true);
        segment->setMinimumHeight(40);
        segment->setCursor(Qt::PointingHandCursor);
        // Only the outer ends of the row are rounded. Each segment but the last drops its right
        // border, so that two neighbours share one line instead of drawing a double one.
        const QString left = i == 0 ? QStringLiteral("border-top-left-radius: 20px; border-bottom-left-radius: 20px;") : QString();
        const QString right = i == labels.size() - 1 ? QStringLiteral("border-top-right-radius: 20px; border-bottom-right-radius: 20px;")
                                                     : QStringLiteral("border-right: none;");
        // The order inside the rule counts: the general border and radius come first, so that the
        // corner and right-border settings put in after them win.
        segment->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 0; %2 %3 background: transparent;"
                                              " color: %4; font-size: 14px; padding: 0 8px; }"
                                              "QPushButton:checked { background: %5; color: %6; font-weight: 600; }")
                                   .arg(border, left, right, QColor::fromRgba(AppTheme::body).name(),
                                        QColor::fromRgba(AppTheme::selection).name(), QColor::fromRgba(AppTheme::title).name()));
        group->addButton(segment, i);
        row->addWidget(segment, 1);
    }
    column->addLayout(row);
    // idClicked comes from clicks and not from setChecked, so render can check buttons without
    // sending events back to the holder.
    connect(group, &QButtonGroup::idClicked, this, [this, key](int id) { chosen(key, id); });
    m_groups.insert(key, group);
    return group;
}

// Null for a section name that was never added.
QButtonGroup* UnitsSettingsScreen::group(const QString& section) const { return m_groups.value(section); }

void UnitsSettingsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    attachHolder();
}

// Safe to repeat: with a holder in place it returns at once, so the signal is connected only once.
// If none is found, the next show tries again, as it does after the holder is destroyed, since the
// QPointer is null by then.
void UnitsSettingsScreen::attachHolder()
{
    if (m_preferences) {
        return;
    }
    m_preferences = HolderScope::find<PreferencesBloc>(this);
    if (m_preferences) {
        connect(m_preferences, &PreferencesBloc::stateChanged, this, &UnitsSettingsScreen::render);
        render();
    }
}

// Checks the segment whose id equals each stored value; the exclusive groups uncheck the previous
// one. button() returns null for an id without a segment, so a new enum value needs its label in
// the constructor as well.
void UnitsSettingsScreen::render()
{
    if (!m_preferences) {
        return;
    }
    const UserPreferences& p = m_preferences->state().preferences;
    m_groups[QStringLiteral("distance")]->button(static_cast<int>(p.distanceUnits))->setChecked(true);
    m_groups[QStringLiteral("altitude")]->button(static_cast<int>(p.altitudeUnits))->setChecked(true);
    m_groups[QStringLiteral("speed")]->button(static_cast<int>(p.speedUnits))->setChecked(true);
    m_groups[QStringLiteral("temperature")]->button(static_cast<int>(p.temperatureUnits))->setChecked(true);
    m_groups[QStringLiteral("time")]->button(static_cast<int>(p.timeDisplay))->setChecked(true);
}

// Sends an event only if the index differs from the stored value, because a click on the checked
// segment arrives here too. With distance stored as 0, a click on segment 0 matches no branch,
// while segment 2 sends UpdateDistanceUnits with the value 2.
void UnitsSettingsScreen::chosen(const QString& section, int index)
{
    if (!m_preferences) {
        return;
    }
    const UserPreferences& p = m_preferences->state().preferences;
    if (section == QStringLiteral("distance") && index != static_cast<int>(p.distanceUnits)) {
        m_preferences->add(UpdateDistanceUnits{static_cast<DistanceUnits>(index)});
    } else if (section == QStringLiteral("altitude") && index != static_cast<int>(p.altitudeUnits)) {
        m_preferences->add(UpdateAltitudeUnits{static_cast<AltitudeUnits>(index)});
    } else if (section == QStringLiteral("speed") && index != static_cast<int>(p.speedUnits)) {
        m_preferences->add(UpdateSpeedUnits{static_cast<SpeedUnits>(index)});
    } else if (section == QStringLiteral("temperature") && index != static_cast<int>(p.temperatureUnits)) {
        m_preferences->add(UpdateTemperatureUnits{static_cast<TemperatureUnits>(index)});
    } else if (section == QStringLiteral("time") && index != static_cast<int>(p.timeDisplay)) {
        m_preferences->add(UpdateTimeDisplay{static_cast<TimeDisplay>(index)});
    }
}

} // namespace qm
