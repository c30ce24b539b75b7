#pragma once

#include "presentation/filing/filing_services.h"
#include "presentation/filing/fss_briefing_cubit.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace qm {

class ModalOverlay;

// The official flight-service briefing for a plan, from the filing sheet and the IFR hub. Below
// 600 of window width it is a tall bottom sheet with one column; from 600 a full page
// (FssBriefingScreen). Its holder lives exactly as long as the sheet or page.
class FssBriefingSheet : public QWidget {
    Q_OBJECT
public:
    struct Opened {
        ModalOverlay* overlay = nullptr;
        FssBriefingCubit* cubit = nullptr;
    };

    // Opens the sheet or page and returns when it has been closed.
    static QCoro::Task<void> show(QWidget* context, IcaoFlightPlan plan, FilingServices services);
    // Opens it and starts the load; the holder is closed and freed when the overlay closes.
    static Opened open(QWidget* context, IcaoFlightPlan plan, FilingServices services);

    FssBriefingSheet(IcaoFlightPlan plan, FssBriefingCubit& cubit, FilingServices services, QWidget* parent = nullptr);

private:
    void render();

    IcaoFlightPlan m_plan;
    QPointer<FssBriefingCubit> m_cubit;
    FilingServices m_services;
    QVBoxLayout* m_layout;
    QWidget* m_body = nullptr;
};

} // namespace qm
