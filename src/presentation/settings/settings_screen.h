#pragma once

#include <QWidget>

namespace qm {

// The settings tab's page. It holds the entries whose screens exist so far, grouped in titled
// sections; each entry opens its route.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget* parent = nullptr);

private:
    QWidget* entry(const QString& key, const QString& icon, const QString& title, const QString& subtitle, const QString& location);
};

} // namespace qm
