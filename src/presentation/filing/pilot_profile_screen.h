#pragma once

#include "core/utils/clock.h"
#include "data/filing/filing_profile_store.h"
#include "domain/filing/pilot_profile.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace qm {

// The pilots in command that plans can be filed for, one of them selected: add, edit, delete and
// select. Everything goes through the FilingProfileStore.
class PilotProfileManager : public QWidget {
    Q_OBJECT
public:
    PilotProfileManager(FilingProfileStore store, Clock& clock, QWidget* parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    const QList<PilotProfile>& pilots() const { return m_pilots; }
    std::optional<QString> selectedId() const { return m_selectedId; }

    QCoro::Task<void> load();
    QCoro::Task<void> select(PilotProfile profile);
    QCoro::Task<void> remove(PilotProfile profile);
    // Opens the edit dialog (none: a new pilot) and saves what it gives.
    QCoro::Task<void> edit(std::optional<PilotProfile> profile);
    // Saves a result of the dialog as the dialog's Save would.
    QCoro::Task<void> applyEdit(PilotProfile result, bool isNew);

    static const QList<QPair<QString, QString>>& certificateClasses();

Q_SIGNALS:
    void loaded();

private:
    void render();

    FilingProfileStore m_store;
    Clock* m_clock;
    QList<PilotProfile> m_pilots;
    std::optional<QString> m_selectedId;
    bool m_loaded = false;
    QVBoxLayout* m_rows = nullptr;
    QLabel* m_stateLine = nullptr;
};

// The add and edit dialog's content; Save gives the profile.
class PilotEditForm : public QWidget {
    Q_OBJECT
public:
    PilotEditForm(std::optional<PilotProfile> profile, Clock& clock, QWidget* parent = nullptr);
    PilotProfile result() const;

Q_SIGNALS:
    void saved(const PilotProfile& profile);
    void cancelled();

private:
    std::optional<PilotProfile> m_profile;
    Clock* m_clock;
};

// "/settings/pilots": the page with its bar over a PilotProfileManager.
class PilotProfileScreen : public QWidget {
    Q_OBJECT
public:
    PilotProfileScreen(PreferencesStore& preferences, Clock& clock, QWidget* parent = nullptr);
    PilotProfileManager* manager() const { return m_manager; }

private:
    PilotProfileManager* m_manager;
};

} // namespace qm
