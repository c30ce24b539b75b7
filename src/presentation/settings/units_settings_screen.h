#pragma once

#include "domain/preferences/user_preferences.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QVBoxLayout;

namespace qm {

class PreferencesBloc;

// "/settings/units": one exclusive segmented choice each for distance, altitude, speed,
// temperature and forecast times, drawn from the session's preferences holder; a choice sends
// one update event, the segment already chosen sends nothing.
class UnitsSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit UnitsSettingsScreen(QWidget* parent = nullptr);

    void attachHolder();
    // The button group of a section ("distance", "altitude", "speed", "temperature", "time").
    QButtonGroup* group(const QString& section) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QButtonGroup* addSection(QVBoxLayout* column, const QString& key, const QString& title, const QStringList& labels,
                             const QStringList& keys);
    void render();
    void chosen(const QString& section, int index);

    QPointer<PreferencesBloc> m_preferences;
    QHash<QString, QButtonGroup*> m_groups;
};

} // namespace qm
