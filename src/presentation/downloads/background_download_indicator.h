#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace qm {

class DataBloc;
struct DataState;

// The map's floating chip of the download in progress: a ring with the percentage, the download's
// name and status, and a close mark that cancels it; a tap elsewhere opens a details sheet (a
// snapshot of the moment) with "Cancel Download" and "Continue in Background". Hidden while
// nothing downloads. Redraws only when the fraction or the kind of download changes.
class BackgroundDownloadIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBottomOffset = 170;
    static constexpr int kRightOffset = 12;

    explicit BackgroundDownloadIndicator(QWidget* parent = nullptr);

    void attach(DataBloc* bloc);
    QString labelText() const;
    QString statusText() const;
    // The ring's number: 100 × progress rounded, without "%".
    QString ringText() const;
    double progress() const { return m_progress; }

    // Opens the details sheet for the current state.
    void openDetails();
    // The sheet's percentage: 100 × progress with one decimal and "%".
    static QString detailPercent(double progress);

    QSize sizeHint() const override;

Q_SIGNALS:
    void placementChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void onState();

    QPointer<DataBloc> m_bloc;
    QLabel* m_label;
    QLabel* m_status;
    QToolButton* m_cancel;
    double m_progress = 0.0;
    bool m_running = false;
    int m_kind = 0;
};

} // namespace qm
