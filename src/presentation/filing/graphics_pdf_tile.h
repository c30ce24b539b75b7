#pragma once

#include "domain/filing/icao_flight_plan.h"
#include "presentation/filing/filing_services.h"

#include <qcoro/qcorotask.h>

#include <QFrame>

class QLabel;

namespace qm {

class CircularProgressIndicator;

// The graphical briefing's tile: a tap fetches the PDF, keeps a copy in the briefing folder and
// opens it; when the flight service cannot produce it, the saved copy of the same route opens,
// marked with its time. One fetch at a time.
class GraphicsPdfTile : public QFrame {
    Q_OBJECT
public:
    GraphicsPdfTile(IcaoFlightPlan plan, FilingServices services, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    QCoro::Task<void> open();
    // The temporary file used when the PDF cannot be kept in the briefing folder.
    static QString tempPath(const QString& departure, const QString& destination);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setBusy(bool busy);

    IcaoFlightPlan m_plan;
    FilingServices m_services;
    bool m_busy = false;
    CircularProgressIndicator* m_spinner;
    QLabel* m_chevron;
};

} // namespace qm
