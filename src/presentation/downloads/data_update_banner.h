#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace qm {

class DataBloc;
struct DataState;
struct VersionSummary;

// The strip above every page of the signed-in app: a pending cycle ready to activate (orange),
// an aviation data update (green, dismissable, "Download" opens "/settings/data"), or a new AIRAC
// cycle to fetch ahead of time (blue, with its confirmation). Takes no space when none applies,
// and rebuilds only when one of the facts it shows changes.
class DataUpdateBanner : public QWidget {
    Q_OBJECT
public:
    enum class Kind { none, pendingActivation, updateAvailable, preRelease };

    explicit DataUpdateBanner(QWidget* parent = nullptr);

    // Follows the holder's states (null shows nothing).
    void attach(DataBloc* bloc);
    Kind kind() const { return m_kind; }
    QString titleText() const;
    QString detailText() const;
    int rebuildCount() const { return m_rebuilds; }

    // Which banner a state calls for at `now`.
    static Kind choose(const DataState& state, const QDateTime& now);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onState();
    void rebuild();
    QCoro::Task<void> showPreReleaseDialog(VersionSummary version);

    QPointer<DataBloc> m_bloc;
    Kind m_kind = Kind::none;
    QColor m_color;
    QHBoxLayout* m_row;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_detail;
    QWidget* m_actions;
    int m_rebuilds = 0;
    // The facts of the last rebuild.
    struct Facts {
        bool update = false;
        bool preRelease = false;
        bool pendingReady = false;
        QString manifestKey;
        QString dismissed;
        bool operator==(const Facts&) const = default;
    };
    std::optional<Facts> m_facts;
};

} // namespace qm
