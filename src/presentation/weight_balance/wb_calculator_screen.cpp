/*
 * Runs the weight and balance page for one aircraft. It asks the bloc for the profile, a typed
 * station weight goes to the bloc as an event, and a state change comes back through
 * onStateChanged to render(), which writes the new figures into the widgets. The input rows are
 * built once, when the first profile arrives, and are found again by station index. Sharing runs
 * as a coroutine on copies of the data, with m_sharing holding the share button off until it ends.
 */
#include "presentation/weight_balance/wb_calculator_screen.h"

#include "data/aircraft/wb_pdf_exporter.h"
#include "data/share/share_service.h"
#include "domain/aircraft/weight_balance_calculator.h"
#include "presentation/aircraft/aircraft_form_kit.h"
#include "presentation/aircraft/form_field.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/weight_balance/wb_envelope_chart.h"
#include "presentation/weight_balance/weight_balance_bloc.h"
#include "presentation/common/layout_items.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qm {
namespace {

using Kit = AircraftFormKit;

// No colour means the normal title colour, and an empty key leaves the value label unnamed. The
// box has no parent until the caller adds it to a layout.
QWidget* wbResultStat(const QString& label, const QString& value, std::optional<QRgb> color, const QString& key)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QLabel* l = Kit::label(label, Kit::grey, 12);
    l->setAlignment(Qt::AlignCenter);
    column->addWidget(l);
    QLabel* v = Kit::label(value, color.value_or(AppTheme::title), 18, 700);
    v->setAlignment(Qt::AlignCenter);
    if (!key.isEmpty()) {
        v->setObjectName(key);
    }
    column->addWidget(v);
    return box;
}

// Gives 0 for text that is not a finite number, so a half-typed field still yields a number: "
// 12.5 " gives 12.5, while an empty field or "12x" gives 0. The finite check is there because text
// such as "nan" can parse successfully.
double wbTypedWeight(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

} // namespace

WBCalculatorScreen::WBCalculatorScreen(WeightBalanceBloc& bloc, Aircraft aircraft, PdfSharer sharer, QWidget* parent)
    : QWidget(parent), m_bloc(&bloc), m_aircraft(std::move(aircraft)), m_sharer(std::move(sharer)), m_body(new QStackedLayout),
      m_summaryHost(new QVBoxLayout), m_chart(new WBEnvelopeChart(280)), m_stationsHost(new QVBoxLayout), m_emptyLine(nullptr)
{
    setObjectName(QStringLiteral("wb_calculator_screen"));
    auto* back = Kit::iconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), QStringLiteral("wb_calculator_back"));
    connect(back, &QToolButton::clicked, this, [this] { popOrGo(this, QStringLiteral("/settings/aircraft")); });
    m_share = Kit::iconButton(QStringLiteral("share"), QStringLiteral("Share W&B PDF"), QStringLiteral("key_share_wb_pdf"));
    connect(m_share, &QToolButton::clicked, this, [this] { sharePdf(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Kit::topBar(back, QStringLiteral("W&B Calc — ") + m_aircraft.tailNumber, {m_share}));

    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* ring = new CircularProgressIndicator(QColor::fromRgb(Kit::accent));
    ring->setObjectName(QStringLiteral("wb_calculator_loading"));
    ring->setFixedSize(36, 36);
    loadingLayout->addWidget(ring, 0, Qt::AlignCenter);

    auto* notice = new QWidget;
    notice->setObjectName(QStringLiteral("wb_calculator_no_profile"));
    auto* noticeLayout = new QVBoxLayout(notice);
    noticeLayout->addStretch(1);
    auto* scale = new QLabel;
    scale->setPixmap(MaterialIcons::icon(QStringLiteral("balance"), QColor::fromRgb(Kit::grey)).pixmap(64, 64));
    scale->setAlignment(Qt::AlignCenter);
    noticeLayout->addWidget(scale);
    QLabel* headline = Kit::label(QStringLiteral("No W&B Profile"), AppTheme::title, 20, 700);
    headline->setAlignment(Qt::AlignCenter);
    noticeLayout->addWidget(headline);
    QLabel* hint = Kit::label(QStringLiteral("Set up a Weight & Balance profile first from the aircraft settings."), Kit::grey, 14);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    noticeLayout->addWidget(hint);
    noticeLayout->addStretch(1);

    auto* content = new QWidget;
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(16, 16, 16, 32);
    body->setSpacing(14);
    body->addLayout(m_summaryHost);
    QVBoxLayout* chartColumn = nullptr;
    body->addWidget(Kit::card(&chartColumn));
    chartColumn->addWidget(Kit::label(QStringLiteral("CG Envelope"), AppTheme::title, 16, 600));
    chartColumn->addWidget(m_chart);
    QVBoxLayout* stations = nullptr;
    body->addWidget(Kit::card(&stations));
    stations->addWidget(Kit::label(QStringLiteral("Station Weights"), AppTheme::title, 16, 600));
    m_emptyLine = Kit::label(QString(), Kit::grey, 12);
    m_emptyLine->setObjectName(QStringLiteral("wb_calculator_empty_weight"));
    stations->addWidget(m_emptyLine);
    m_stationsHost->setSpacing(14);
    stations->addLayout(m_stationsHost);
    body->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(new ConstrainedContent(content));

    auto* bodyHost = new QWidget;
    bodyHost->setLayout(m_body);
    // The order is fixed: render() picks the page by index, 0 for loading, 1 for no profile and 2
    // for the calculator.
    m_body->addWidget(loading);
    m_body->addWidget(new ConstrainedContent(notice));
    m_body->addWidget(scroll);
    column->addWidget(bodyHost, 1);

    // Connected before the load is requested, so that no state change from it is missed. The
    // render() between them shows the state the bloc already has.
    connect(&bloc, &BlocBase::stateChanged, this, &WBCalculatorScreen::onStateChanged);
    render();
    bloc.add(LoadWBProfile{m_aircraft.id});
}

// The first state with a profile takes its own path: the input rows are made, then filled by
// render(), then a calculation is requested so that a result can appear before any weight is
// typed. Later states only redraw, after showing an error if they carry one.
void WBCalculatorScreen::onStateChanged()
{
    if (!m_bloc) {
        return;
    }
    const WeightBalanceState& state = m_bloc->state();
    if (state.status == WBStatus::error && state.errorMessage) {
        if (MessageArea* messages = MessageArea::of(this)) {
            messages->showError(*state.errorMessage);
        }
    }
    if (state.profile && !m_initialized) {
        // Set before CalculateWB is added, so the state change that answers it goes to the plain
        // render() below and does not build a second set of rows.
        m_initialized = true;
        createInputs(*state.profile);
        render();
        m_bloc->add(CalculateWB{});
        return;
    }
    render();
}

// Makes one block per station and records its widgets in m_controllers. The station's position in
// the profile is the key shared by m_controllers, the weight events and render()'s lookup of
// stationWeights, so the rows match the profile only while its station order stays as it was here.
void WBCalculatorScreen::createInputs(const WeightBalanceProfile& profile)
{
    for (int i = 0; i < static_cast<int>(profile.stations.size()); ++i) {
        const WBStation& station = profile.stations[static_cast<std::size_t>(i)];
        auto* block = new QWidget;
        block->setObjectName(QStringLiteral("wb_station_block_%1").arg(i));
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        auto* header = new QHBoxLayout;
        if (station.isFuelStation) {
            auto* pump = new QLabel;
            pump->setPixmap(MaterialIcons::icon(QStringLiteral("local_gas_station"), QColor::fromRgb(Kit::amber)).pixmap(18, 18));
            header->addWidget(pump);
        }
        header->addWidget(Kit::label(station.name, AppTheme::title, 14, 600), 1);
        header->addWidget(Kit::label(QStringLiteral("Arm: ") + Kit::fixed(station.armInches, 1) + QStringLiteral("\""), Kit::grey, 12));
        column->addLayout(header);
        auto* row = new QHBoxLayout;
        auto* field = new FormField(QStringLiteral("Weight (lbs)"), QString());
        field->lineEdit()->setObjectName(QStringLiteral("key_wb_station_%1").arg(i));
        field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Set before textChanged is connected below, so the starting 0 sends no weight event.
        field->setText(QStringLiteral("0"));
        row->addWidget(field, 1);
        auto* momentBox = new QWidget;
        momentBox->setFixedWidth(100);
        auto* momentColumn = new QVBoxLayout(momentBox);
        momentColumn->setContentsMargins(0, 0, 0, 0);
        QLabel* momentLabel = Kit::label(QStringLiteral("Moment"), Kit::grey, 12);
        momentLabel->setAlignment(Qt::AlignRight);
        QLabel* moment = Kit::label(QStringLiteral("0"), AppTheme::body, 14);
        moment->setObjectName(QStringLiteral("wb_station_moment_%1").arg(i));
        moment->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 11));
        moment->setAlignment(Qt::AlignRight);
        momentColumn->addWidget(momentLabel);
        momentColumn->addWidget(moment);
        row->addWidget(momentBox, 0, Qt::AlignVCenter);
        column->addLayout(row);
        // Stays null for a station without fuel, and render() tests for that before it writes the
        // gallons.
        QLabel* gallons = nullptr;
        if (station.isFuelStation) {
            gallons = Kit::label(QString(), Kit::grey, 12);
            gallons->setObjectName(QStringLiteral("wb_station_gallons_%1").arg(i));
            column->addWidget(gallons);
        }
        m_stationsHost->addWidget(block);
        m_controllers[i] = StationWidgets{field, moment, gallons};
        // Each edit sends the full weight for station i, not a change to it. render() does not
        // write the field's text back, so a redraw leaves alone what is being typed.
        connect(field->lineEdit(), &QLineEdit::textChanged, this, [this, i](const QString& text) {
            if (m_bloc) {
                m_bloc->add(UpdateStationWeight{i, wbTypedWeight(text)});
            }
        });
    }
}

// The loading page comes before the profile check, so a reload hides the figures of an earlier
// profile. Past those two checks a profile is present, but a result may not be there yet.
void WBCalculatorScreen::render()
{
    if (!m_bloc) {
        return;
    }
    const WeightBalanceState& state = m_bloc->state();
    // Done before the early returns so that the button is right on every page: it needs a profile,
    // a result and no share already under way.
    m_share->setEnabled(state.profile && state.result && !m_sharing);
    if (state.status == WBStatus::loading) {
        m_body->setCurrentIndex(0);
        return;
    }
    if (!state.profile) {
        m_body->setCurrentIndex(1);
        return;
    }
    m_body->setCurrentIndex(2);
    const WeightBalanceProfile& profile = *state.profile;

    // The card is made afresh on each redraw, so the old one must go first or cards would pile up.
    LayoutItems::clear(m_summaryHost);
    if (state.result) {
        m_summaryHost->addWidget(buildSummaryCard(*state.result, profile));
    }
    m_chart->setEnvelope(profile.envelope);
    if (state.result) {
        m_chart->setLoadedPoint(state.result->cgInches, state.result->totalWeightLbs, state.result->isWithinEnvelope);
    } else {
        m_chart->setLoadedPoint(std::nullopt, std::nullopt, true);
    }
    m_emptyLine->setText(QStringLiteral("Empty weight: ") + Kit::fixed(profile.emptyWeightLbs, 0) + QStringLiteral(" lbs @ ") +
                         Kit::fixed(profile.emptyWeightArm, 1) + QStringLiteral("\""));

    for (auto& [index, widgets] : m_controllers) {
        // A later profile may have fewer stations than there are rows; this check keeps the index
        // from reading past the end.
        if (index >= static_cast<int>(profile.stations.size())) {
            continue;
        }
        const WBStation& station = profile.stations[static_cast<std::size_t>(index)];
        const auto found = state.stationWeights.find(index);
        const double w = found == state.stationWeights.end() ? 0 : found->second;
        // A maximum of 0 or less means no limit. The limit itself is allowed: with a maximum of
        // 200, 200 passes and 200.5 is flagged.
        const bool exceeds = station.maxWeightLbs > 0 && w > station.maxWeightLbs;
        if (station.maxWeightLbs > 0) {
            widgets.field->setSuffix(QStringLiteral("max ") + Kit::fixed(station.maxWeightLbs, 0), QColor::fromRgb(exceeds ? Kit::red : Kit::grey));
        }
        widgets.field->setError(exceeds ? QStringLiteral("Exceeds max weight") : QString());
        // Moment is arm times weight, in inch-pounds: 37 in and 170 lb give 6290.
        widgets.moment->setText(Kit::fixed(station.armInches * w, 0));
        if (widgets.gallons) {
            // The 6 in the caption is fixed text, while the sum uses fuelPoundsPerGallon, so a
            // change to the constant needs the caption changed as well.
            widgets.gallons->setText(Kit::fixed(w / WBStation::fuelPoundsPerGallon, 1) + QStringLiteral(" gallons @ 6 lbs/gal"));
        }
    }
}

// The verdict's colour is chosen here and its text in WBPdfExporter::verdictText, so a new kind of
// verdict has to be added in both. The card has no parent until render() puts it in the summary
// layout.
QWidget* WBCalculatorScreen::buildSummaryCard(const WeightBalanceResult& result, const WeightBalanceProfile& profile)
{
    QVBoxLayout* column = nullptr;
    QFrame* card = Kit::card(&column);
    card->setObjectName(QStringLiteral("wb_summary_card"));
    // The same verdict as the shared page: without an envelope that encloses an area the CG was
    // not checked, and the banner says so in amber rather than pass or fail it.
    const bool checked = WeightBalanceCalculator::envelopeHasArea(profile.envelope);
    const bool good = result.isWithinEnvelope && !result.isOverweight;
    // The order of the tests matters. Overweight comes first and is red even when there is no
    // envelope to check; then an unchecked CG gets the secondary colour whatever isWithinEnvelope
    // says; only then do green and red speak for the envelope.
    const QRgb verdictColor = result.isOverweight ? Kit::red : !checked ? AppTheme::secondary : good ? Kit::green : Kit::red;
    const QString verdict = WBPdfExporter::verdictText(result, checked);
    QLabel* banner = Kit::label(verdict, verdictColor, 18, 700);
    banner->setObjectName(QStringLiteral("key_wb_result_status"));
    banner->setAlignment(Qt::AlignCenter);
    QFont bannerFont = banner->font();
    bannerFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    banner->setFont(bannerFont);
    banner->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 10px;")
                              .arg(QColor::fromRgb(verdictColor).name(), AppTheme::rgba(verdictColor, 0.15)));
    column->addWidget(banner);
    auto* stats = new QHBoxLayout;
    stats->addWidget(wbResultStat(QStringLiteral("Total Weight"), Kit::fixed(result.totalWeightLbs, 0) + QStringLiteral(" lbs"),
                                  result.isOverweight ? std::optional<QRgb>(Kit::red) : std::nullopt, QStringLiteral("key_wb_result_weight")),
                     1);
    stats->addWidget(wbResultStat(QStringLiteral("CG"), Kit::fixed(result.cgInches, 2) + QStringLiteral("\""),
                                  result.isWithinEnvelope ? std::nullopt : std::optional<QRgb>(Kit::red), QStringLiteral("key_wb_result_cg")),
                     1);
    stats->addWidget(wbResultStat(QStringLiteral("Max Gross"), Kit::fixed(profile.maxGrossWeightLbs, 0) + QStringLiteral(" lbs"), std::nullopt, QString()), 1);
    column->addLayout(stats);
    if (result.isOverweight) {
        QLabel* over = Kit::label(QStringLiteral("Over by ") + Kit::fixed(result.totalWeightLbs - profile.maxGrossWeightLbs, 0) + QStringLiteral(" lbs"), Kit::red, 14, 600);
        over->setObjectName(QStringLiteral("wb_over_by"));
        over->setAlignment(Qt::AlignCenter);
        column->addWidget(over);
    }
    return card;
}

// The data is taken by value so that it lives in the coroutine across the waits, but share is a
// bare pointer and must stay valid until the task ends. aircraft is used again after the PDF is
// built, so unlike the profile and result it is not moved from.
QCoro::Task<void> WBCalculatorScreen::sharePdfThrough(ShareService* share, Aircraft aircraft, WeightBalanceProfile profile,
                                                      WeightBalanceResult result)
{
    const QString title = aircraft.tailNumber + QStringLiteral(" (") + aircraft.type + QStringLiteral(")");
    const QByteArray bytes = co_await WBPdfExporter::buildPdf(title, std::move(profile), std::move(result));
    co_await share->shareBytes(bytes, QStringLiteral("quillmarsh_wb_") + ShareService::sanitizeFileName(aircraft.tailNumber) + QStringLiteral(".pdf"),
                               QStringLiteral("application/pdf"), QStringLiteral("Weight & Balance ") + aircraft.tailNumber);
}

// A click does nothing while a share is under way or when there is no sharer, profile or result.
// m_sharing is set before the wait and cleared after it, also when an exception was caught, and
// render() follows each time so that the button shows it.
QCoro::Task<void> WBCalculatorScreen::sharePdf()
{
    if (!m_bloc || !m_sharer || m_sharing) {
        co_return;
    }
    // A copy, so the figures shared are those held at the click even if the bloc moves on during
    // the wait.
    const WeightBalanceState state = m_bloc->state();
    if (!state.profile || !state.result) {
        co_return;
    }
    QPointer<WBCalculatorScreen> self(this);
    m_sharing = true;
    render();
    // Copies: the screen may close while the PDF is built and shared.
    const PdfSharer sharer = m_sharer;
    const Aircraft aircraft = m_aircraft;
    QString error;
    try {
        co_await sharer(aircraft, *state.profile, *state.result);
    } catch (const std::exception& e) {
        error = QString::fromStdString(e.what());
    }
    // The pointer turns null if the screen is destroyed during the wait, so members may be touched
    // again only after this check. With the screen gone there is no button to restore and nowhere
    // to show an error.
    if (!self) {
        co_return;
    }
    self->m_sharing = false;
    self->render();
    if (!error.isEmpty()) {
        if (MessageArea* messages = MessageArea::of(self)) {
            messages->showError(QStringLiteral("Could not share the PDF: ") + error);
        }
    }
}

} // namespace qm
