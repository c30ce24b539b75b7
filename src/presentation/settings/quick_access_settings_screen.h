#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace qm {

class PreferencesStore;
class QuickAccessSettingsService;
class ToggleSwitch;

// "/settings/quick-access": pins up to two tools to the navigation bar. Once two are pinned the
// switches of the others are disabled and a line says so. A stored pin that names no tool (left
// by another release) is listed too, so it can be unpinned instead of holding a slot for good.
class QuickAccessSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit QuickAccessSettingsScreen(PreferencesStore& prefs, QWidget* parent = nullptr);
    ~QuickAccessSettingsScreen() override;

    const QStringList& pinned() const { return m_pinned; }
    ToggleSwitch* toggle(const QString& id) const;

private:
    void render();
    void toggled(const QString& id);

    std::unique_ptr<QuickAccessSettingsService> m_service;
    QStringList m_pinned;
    QVBoxLayout* m_rows;
    QLabel* m_limit;
    std::vector<QWidget*> m_rowWidgets;
};

} // namespace qm
