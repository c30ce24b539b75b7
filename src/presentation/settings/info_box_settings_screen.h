#pragma once

#include "domain/preferences/info_box_config.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <memory>

class QListWidget;

namespace qm {

class InfoBoxSettingsService;
class NavigationInfoBar;
class PreferencesStore;

// "/settings/info-boxes": which info boxes the map shows and in what order. A preview on top, by
// the map's own info bar with sample figures as while navigating, then the list: the "Enabled (drag to reorder)" header, the enabled boxes in order, the
// "Disabled" header (when any is off) and the disabled boxes in declaration order. Every toggle and
// move is saved at once; "Reset to defaults" forgets the stored layout.
class InfoBoxSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit InfoBoxSettingsScreen(PreferencesStore& prefs, QWidget* parent = nullptr);
    ~InfoBoxSettingsScreen() override;

    const InfoBoxConfig& config() const { return m_config; }
    QListWidget* list() const { return m_list; }
    NavigationInfoBar* preview() const { return m_preview; }

    static QString rowLabel(InfoBoxType type);
    static QString previewLabel(InfoBoxType type);
    static QString previewValue(InfoBoxType type);

    void toggleBox(InfoBoxType type);
    // A move in the list's indices (headers included); the new index counts positions before the
    // move. Only moves inside the enabled block count; anything else leaves the order as it is.
    void moveRow(int oldIndex, int newIndex);
    // Asks, then resets to the defaults.
    void resetToDefaults();

private:
    void render();
    void save();
    QCoro::Task<void> confirmReset();

    std::unique_ptr<InfoBoxSettingsService> m_service;
    InfoBoxConfig m_config;
    QListWidget* m_list;
    NavigationInfoBar* m_preview;
    bool m_rendering = false;
};

} // namespace qm
