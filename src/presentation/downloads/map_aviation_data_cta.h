#pragma once

#include <QFrame>
#include <QPointer>

namespace qm {

class DataBloc;

// The "Get started" card over the map while no aviation database is installed and nothing
// downloads (centred where that leaves the own aircraft and traffic in sight); its button opens
// "/settings/data" over the map. Its close mark hides it for as long as this map screen lives.
class MapAviationDataCta : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;

    explicit MapAviationDataCta(QWidget* parent = nullptr);

    void attach(DataBloc* bloc);
    bool isDismissed() const { return m_dismissed; }
    // Whether the state calls for the card (the dismissed flag aside).
    bool wanted() const;

Q_SIGNALS:
    void placementChanged();

private:
    void onState();

    QPointer<DataBloc> m_bloc;
    bool m_dismissed = false;
};

} // namespace qm
