#pragma once

#include <QFrame>

namespace qm {

// A small card on an empty map when no chart is installed: it says so and offers the way to get
// one ("Open Data Management"), so a dark map never reads as a fault. It stands back while the
// "Get started" card covers the same ground.
class NoChartNote : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;

    explicit NoChartNote(QWidget* parent = nullptr);

    // Whether the note is wanted: charts finished loading, none installed, and no other card
    // already asks the pilot to download data.
    static bool wanted(bool chartsLoading, bool anyChartInstalled, bool getStartedShown);

Q_SIGNALS:
    void openDataManagement();
};

} // namespace qm
