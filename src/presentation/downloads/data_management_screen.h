#pragma once

#include "presentation/downloads/data_event.h"
#include "presentation/downloads/data_state.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace qm {

class DataBloc;
class DataStatusCard;
class UsStatePickerMap;

// "/settings/data": what is installed and current, what downloads and what waits, and where the
// pilot starts downloads, updates and deletions. Owns no holder: it renders the session's
// DataBloc and sends it events. Each card (DataStatusCard, DataSetCards and the plates card) is
// rebuilt only when what it shows changed, so a progress report redraws the status card alone.
class DataManagementScreen : public QWidget {
    Q_OBJECT
public:
    explicit DataManagementScreen(QWidget* parent = nullptr);
    ~DataManagementScreen() override;

    // Follows the holder; the first attach sends LoadInstalledData, CheckForUpdates and
    // LoadPlatesData. Done by itself when the screen is first shown under a session.
    void attach(DataBloc* bloc);
    // Shows a state without a holder (fixtures); `now` dates the validity lines.
    void render(const DataState& state, const QDateTime& now);

    bool showsPlatesMap() const { return m_showPlatesMap; }
    void setShowPlatesMap(bool map);
    bool isMapGestureActive() const { return m_mapGestureActive; }
    UsStatePickerMap* platesMap() const { return m_platesMap; }
    // What a tap on the plates map does for a state.
    void tapPlatesState(const QString& state);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Section;
    void onState();
    void send(const DataEvent& event);
    // Sends to the holder for as long as the screen lives (the cards' buttons).
    std::function<void(const DataEvent&)> sender();
    QWidget* buildPlatesCard(const DataState& s);
    QWidget* buildPlatesMap(const DataState& s);
    void showDeleteAllConfirmation();
    void showDeletePlateConfirmation(const QString& state);
    void showPlateStateSheet(const QString& state);
    QColor plateFill(const QString& code) const;

    QPointer<DataBloc> m_bloc;
    bool m_started = false;
    DataState m_state;
    QDateTime m_now;
    bool m_showPlatesMap = false;
    bool m_mapGestureActive = false;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    DataStatusCard* m_status;
    std::vector<std::unique_ptr<Section>> m_sections;
    QWidget* m_deleteAll;
    UsStatePickerMap* m_platesMap = nullptr;
};

} // namespace qm
