#pragma once

#include "presentation/sync/sync_state.h"

#include <QPointer>
#include <QWidget>

namespace qm {

class CircularProgressIndicator;
class SyncBloc;

// The small cloud badge of the map's status bar: nothing until the holder has read the queue,
// then the sync state's icon in its colour on a tinted rounded badge, or a spinner while a pass
// runs. A click opens the sync details over the state of that moment.
class SyncStatusIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBadgeSize = 32;
    static constexpr int kIconSize = 18;
    // The details open as a dialog of at most this many pixels each way on the desktop.
    static constexpr int kDetailsMaxSize = 400;

    explicit SyncStatusIndicator(SyncBloc& bloc, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // What the badge shows now; tests and the gallery read it.
    QString iconName() const;
    QColor color() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();
    void openDetails();

    QPointer<SyncBloc> m_bloc;
    SyncState m_state;
    CircularProgressIndicator* m_spinner;
};

} // namespace qm
