#pragma once

#include "domain/aircraft/aircraft.h"
#include "domain/aircraft/weight_balance_profile.h"
#include "domain/aircraft/weight_balance_result.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class QLabel;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace qm {

class FormField;
class ShareService;
class WBEnvelopeChart;
class WeightBalanceBloc;

// "/settings/aircraft/weight-balance/calculator": the pilot types the weight at each station and
// sees the total, the CG, the verdict and the loaded point on the envelope, and can share the
// result as a PDF.
class WBCalculatorScreen : public QWidget {
    Q_OBJECT
public:
    // Builds the PDF of a loading and hands it to the share sheet; a failure is thrown.
    using PdfSharer = std::function<QCoro::Task<void>(Aircraft aircraft, WeightBalanceProfile profile, WeightBalanceResult result)>;

    // The program's way: the PDF of WBPdfExporter, titled "tail (type)", shared through the
    // service as "quillmarsh_wb_" + the sanitised tail number + ".pdf".
    static QCoro::Task<void> sharePdfThrough(ShareService* share, Aircraft aircraft, WeightBalanceProfile profile, WeightBalanceResult result);

    // The holder is the route's; the screen sends it LoadWBProfile at once.
    WBCalculatorScreen(WeightBalanceBloc& bloc, Aircraft aircraft, PdfSharer sharer, QWidget* parent = nullptr);

private:
    struct StationWidgets {
        FormField* field = nullptr;
        QLabel* moment = nullptr;
        QLabel* gallons = nullptr;
    };
    void onStateChanged();
    void createInputs(const WeightBalanceProfile& profile);
    void render();
    QWidget* buildSummaryCard(const WeightBalanceResult& result, const WeightBalanceProfile& profile);
    QCoro::Task<void> sharePdf();

    QPointer<WeightBalanceBloc> m_bloc;
    Aircraft m_aircraft;
    PdfSharer m_sharer;
    bool m_initialized = false;
    bool m_sharing = false;
    std::map<int, StationWidgets> m_controllers;
    QStackedLayout* m_body;
    QToolButton* m_share;
    QVBoxLayout* m_summaryHost;
    WBEnvelopeChart* m_chart;
    QVBoxLayout* m_stationsHost;
    QLabel* m_emptyLine;
};

} // namespace qm
