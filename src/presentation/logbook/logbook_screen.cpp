#include "presentation/logbook/logbook_screen.h"

#include "presentation/common/holder_scope.h"
#include "presentation/flight_detection/flight_detector_bloc.h"

#include "core/log/app_logger.h"
#include "core/utils/clock.h"
#include "core/utils/run_in_worker.h"
#include "data/logbook/logbook_csv_exporter.h"
#include "data/logbook/logbook_repository_impl.h"
#include "data/share/share_service.h"
#include "domain/logbook/logbook_csv_parser.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/logbook/logbook_bloc.h"
#include "presentation/logbook/logbook_currency_tab.h"
#include "presentation/logbook/logbook_flights_tab.h"
#include "presentation/logbook/logbook_import_preview.h"
#include "presentation/logbook/logbook_totals_tab.h"
#include "presentation/logbook/pending_flights_section.h"

#include <qcoro/qcorosignal.h>

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace qm {
namespace {

LogbookScreen::FilePicker& logbookFilePicker()
{
    static LogbookScreen::FilePicker picker;
    return picker;
}

// A file dialog that is shown without a nested event loop.
QCoro::Task<std::optional<QString>> dialogFilePicker(QWidget* context)
{
    QPointer<QFileDialog> dialog = new QFileDialog(context ? context->window() : nullptr, QStringLiteral("Import logbook"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Logbook files (*.csv *.tsv *.txt)"));
    dialog->open();
    const int code = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog || code != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        co_return std::nullopt;
    }
    co_return dialog->selectedFiles().constFirst();
}

QString logbookCss(QRgb rgb) { return QColor::fromRgba(rgb).name(); }

QToolButton* logbookBarButton(const QString& icon, const QString& tooltip, const QString& key)
{
    auto* button = new QToolButton;
    button->setIcon(MaterialIcons::icon(icon, QColor::fromRgba(AppTheme::title)));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setObjectName(key);
    return button;
}

} // namespace

LogbookScreen::LogbookScreen(LogbookBloc& bloc, PreferencesBloc* preferences, ShareService* share, Clock& clock, QWidget* parent)
    : QWidget(parent), m_bloc(&bloc), m_share(share), m_clock(clock)
{
    setObjectName(QStringLiteral("logbook_screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // App bar.
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("logbook_app_bar"));
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(QStringLiteral("QWidget#logbook_app_bar { background: %1; }").arg(logbookCss(AppTheme::surface)));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 8, 6);
    m_back = logbookBarButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), QStringLiteral("key_logbook_back"));
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (AppRouter* router = AppRouter::of(this)) {
            router->pop();
        }
    });
    auto* title = new QLabel(QStringLiteral("Flight Logbook"));
    title->setFont(AppTheme::font(AppTheme::TextStyle::titleLarge));
    m_import = logbookBarButton(QStringLiteral("file_open"), QStringLiteral("Import logbook"), QStringLiteral("key_import_logbook"));
    m_export = logbookBarButton(QStringLiteral("share"), QStringLiteral("Export CSV"), QStringLiteral("key_export_logbook_csv"));
    auto* add = logbookBarButton(QStringLiteral("add"), QStringLiteral("Log flight"), QStringLiteral("key_logbook_add"));
    barRow->addWidget(m_back);
    barRow->addWidget(title, 1);
    barRow->addWidget(m_import);
    barRow->addWidget(m_export);
    barRow->addWidget(add);
    column->addWidget(bar);
    connect(m_import, &QToolButton::clicked, this, [this] {
        QCoro::Task<void> task = importLogbook();
        Q_UNUSED(task);
    });
    connect(m_export, &QToolButton::clicked, this, [this] {
        QCoro::Task<void> task = exportCsv();
        Q_UNUSED(task);
    });
    const auto logFlight = [this] {
        if (AppRouter* router = AppRouter::of(this)) {
            router->push(QStringLiteral("/logbook/edit"));
        }
    };
    connect(add, &QToolButton::clicked, this, logFlight);

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("key_logbook_progress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->hide();
    column->addWidget(m_progress);

    // The pending flights, above the tabs once the session's detection is known.
    m_pendingSlot = new QWidget;
    auto* pendingLayout = new QVBoxLayout(m_pendingSlot);
    pendingLayout->setContentsMargins(0, 4, 0, 0);
    m_pendingSlot->hide();
    column->addWidget(new ConstrainedContent(m_pendingSlot));

    m_area = new QStackedWidget;
    column->addWidget(new ConstrainedContent(m_area), 1);

    // Loading.
    m_loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(m_loading);
    auto* spinner = new CircularProgressIndicator(QColor::fromRgba(AppTheme::accent));
    spinner->setObjectName(QStringLiteral("key_logbook_loading"));
    spinner->setFixedSize(40, 40);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_area->addWidget(m_loading);

    // Error panel.
    m_errorPanel = new QWidget;
    m_errorPanel->setObjectName(QStringLiteral("key_logbook_error_panel"));
    auto* errorLayout = new QVBoxLayout(m_errorPanel);
    errorLayout->addStretch();
    auto* errorIcon = new QLabel(MaterialIcons::glyph(QStringLiteral("cloud_off")));
    errorIcon->setFont(MaterialIcons::font(40));
    errorIcon->setAlignment(Qt::AlignCenter);
    errorIcon->setFixedSize(72, 72);
    errorIcon->setStyleSheet(QStringLiteral("color: %1; background: rgba(239, 68, 68, 40); border-radius: 16px;").arg(logbookCss(AppTheme::error)));
    auto* errorTitle = new QLabel(QStringLiteral("Logbook Unavailable"));
    errorTitle->setFont(AppTheme::font(AppTheme::TextStyle::titleLarge));
    errorTitle->setAlignment(Qt::AlignCenter);
    m_errorMessage = new QLabel;
    m_errorMessage->setObjectName(QStringLiteral("key_logbook_error_message"));
    m_errorMessage->setWordWrap(true);
    m_errorMessage->setAlignment(Qt::AlignCenter);
    // Room for three wrapped lines; the layout does not ask a wrapped label for its height.
    m_errorMessage->setFixedWidth(420);
    m_errorMessage->setMinimumHeight(m_errorMessage->fontMetrics().lineSpacing() * 3);
    m_errorMessage->setStyleSheet(QStringLiteral("color: %1;").arg(logbookCss(AppTheme::bodyWeak)));
    auto* retry = new QPushButton(MaterialIcons::icon(QStringLiteral("refresh"), QColor::fromRgba(AppTheme::accent)), QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("key_logbook_retry"));
    connect(retry, &QPushButton::clicked, this, [this] {
        if (m_bloc) {
            m_bloc->add(LoadLogbookEntries{});
        }
    });
    errorLayout->addWidget(errorIcon, 0, Qt::AlignHCenter);
    errorLayout->addSpacing(12);
    errorLayout->addWidget(errorTitle);
    errorLayout->addWidget(m_errorMessage, 0, Qt::AlignHCenter);
    errorLayout->addSpacing(12);
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch();
    m_area->addWidget(m_errorPanel);

    // Content: the offline banner and the tabs.
    m_content = new QWidget;
    auto* contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    m_banner = new QWidget;
    m_banner->setObjectName(QStringLiteral("key_logbook_offline_note"));
    m_banner->setAttribute(Qt::WA_StyledBackground);
    m_banner->setStyleSheet(QStringLiteral("QWidget#key_logbook_offline_note { background: %1; } QLabel { color: #1c1917; }").arg(logbookCss(AppTheme::secondary)));
    auto* bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(16, 8, 16, 8);
    auto* bannerIcon = new QLabel(MaterialIcons::glyph(QStringLiteral("cloud_off")));
    bannerIcon->setFont(MaterialIcons::font(18));
    auto* bannerText = new QLabel(QStringLiteral("Offline — showing device records only"));
    bannerText->setFont(AppTheme::font(AppTheme::TextStyle::bodyMedium));
    bannerRow->addWidget(bannerIcon);
    bannerRow->addWidget(bannerText, 1);
    contentLayout->addWidget(m_banner);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("key_logbook_tabs"));
    m_tabs->setDocumentMode(true);
    m_flights = new LogbookFlightsTab;
    m_currency = new LogbookCurrencyTab(preferences, clock);
    m_totals = new LogbookTotalsTab;
    m_tabs->addTab(m_flights, QStringLiteral("Flights"));
    m_tabs->addTab(m_currency, QStringLiteral("Currency"));
    m_tabs->addTab(m_totals, QStringLiteral("Totals"));
    m_tabs->tabBar()->setExpanding(true);
    contentLayout->addWidget(m_tabs, 1);
    m_area->addWidget(m_content);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0) {
            m_flights->resetFilters();
        }
    });

    connect(m_flights, &LogbookFlightsTab::logFlightRequested, this, logFlight);
    connect(m_flights, &LogbookFlightsTab::entryActivated, this, [this](const LogbookEntry& entry) {
        if (AppRouter* router = AppRouter::of(this)) {
            router->push(QStringLiteral("/logbook/edit"), entry);
        }
    });
    connect(m_flights, &LogbookFlightsTab::trackRequested, this, [this](const LogbookEntry& entry) {
        QCoro::Task<void> task = openTrack(entry);
        Q_UNUSED(task);
    });

    connect(m_bloc, &BlocBase::stateChanged, this, &LogbookScreen::render);
    render();
}

LogbookScreen::~LogbookScreen() = default;

void LogbookScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_pending) {
        setFlightDetector(HolderScope::find<FlightDetectorBloc>(this));
    }
}

void LogbookScreen::setFlightDetector(FlightDetectorBloc* detector)
{
    if (m_pending || !detector) {
        return;
    }
    m_pending = new PendingFlightsSection(*detector, m_clock);
    m_pendingSlot->layout()->addWidget(m_pending);
    m_pendingSlot->show();
}

void LogbookScreen::setFilePicker(FilePicker picker) { logbookFilePicker() = std::move(picker); }

QString LogbookScreen::exportFileName(const QDateTime& now)
{
    return QStringLiteral("quillmarsh_logbook_") + now.toLocalTime().date().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".csv");
}

void LogbookScreen::render()
{
    if (!m_bloc) {
        return;
    }
    const LogbookState& state = m_bloc->state();
    m_back->setVisible(canPopSafely(this));
    if (state.status == LogbookStatus::loading) {
        m_area->setCurrentWidget(m_loading);
    } else if (state.status == LogbookStatus::error && state.entries.empty()) {
        m_errorMessage->setText(state.errorMessage.value_or(QStringLiteral("Failed to load your logbook")));
        m_area->setCurrentWidget(m_errorPanel);
    } else {
        m_area->setCurrentWidget(m_content);
        m_banner->setVisible(!state.serverRefreshedThisSession && !state.entries.empty());
        m_flights->setEntries(state.entries, !state.serverRefreshedThisSession);
        m_currency->setEntries(state.entries);
        m_totals->setTotals(state.currencyDashboard.totals);
    }
    if (state.lastImportResult && state.lastImportResult != m_previousImport) {
        const LogbookImportOutcome& r = *state.lastImportResult;
        showSnack(r.duplicates < 1 ? QStringLiteral("Imported %1 flights").arg(r.imported)
                                   : QStringLiteral("Imported %1 flights (%2 duplicates skipped)").arg(r.imported).arg(r.duplicates));
    }
    m_previousImport = state.lastImportResult;
    // An import stays busy until its holder has stored the flights (or failed).
    if (m_importSent && state.status != LogbookStatus::saving) {
        m_importSent = false;
        setBusy(false);
    }
}

void LogbookScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_progress->setVisible(busy);
    m_import->setEnabled(!busy);
    m_export->setEnabled(!busy);
}

void LogbookScreen::showSnack(const QString& text, bool error)
{
    if (MessageArea* messages = MessageArea::of(this)) {
        messages->showMessage(text, error ? MessageArea::Kind::error : MessageArea::Kind::info, 4000);
    }
}

QCoro::Task<std::variant<LogbookImportResult, QString>> LogbookScreen::readAndParse(QString path)
{
    // Named, not a temporary inside the co_await (which the compiler may destroy twice).
    auto work = [path]() -> std::variant<LogbookImportResult, QString> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return QStringLiteral("Could not read that file");
        }
        const QByteArray bytes = file.readAll();
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (decoder.hasError()) {
            return QStringLiteral("Could not read that file");
        }
        return LogbookCsvParser::parse(text);
    };
    QCoro::Task<std::variant<LogbookImportResult, QString>> reading = runInWorker(std::move(work));
    co_return co_await std::move(reading);
}

QCoro::Task<void> LogbookScreen::importLogbook()
{
    QPointer<LogbookScreen> self(this);
    if (m_busy) {
        co_return;
    }
    FilePicker picker = logbookFilePicker() ? logbookFilePicker() : FilePicker(dialogFilePicker);
    QCoro::Task<std::optional<QString>> picking = picker(this);
    const std::optional<QString> path = co_await std::move(picking);
    if (!self || !path) {
        co_return;
    }
    setBusy(true);
    QCoro::Task<std::variant<LogbookImportResult, QString>> reading = readAndParse(*path);
    std::variant<LogbookImportResult, QString> read = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    if (const auto* message = std::get_if<QString>(&read)) {
        setBusy(false);
        showSnack(*message, true);
        co_return;
    }
    LogbookImportResult result = std::get<LogbookImportResult>(std::move(read));
    if (result.flights.empty()) {
        setBusy(false);
        QCoro::Task<void> telling = showNothingToImport(result.warnings);
        co_await std::move(telling);
        co_return;
    }
    // The holder is taken before the sheet opens, so the answer reaches it whatever happens meanwhile.
    QPointer<LogbookBloc> bloc = m_bloc;
    QCoro::Task<bool> previewing = LogbookImportPreview::show(this, result);
    const bool confirmed = co_await std::move(previewing);
    if (!self) {
        co_return;
    }
    if (!confirmed || !bloc) {
        setBusy(false);
        co_return;
    }
    m_importSent = true;
    bloc->add(ImportFlights{std::move(result.flights)});
    render();
}

QCoro::Task<void> LogbookScreen::showNothingToImport(QStringList problems)
{
    const QString text = problems.isEmpty() ? QStringLiteral("No flights were found in that file.") : problems.mid(0, 8).join(QLatin1Char('\n'));
    AdaptiveSheet::Builder build = [text](AdaptiveSheet& sheet) -> QWidget* {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("key_nothing_to_import"));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(20, 16, 20, 16);
        auto* title = new QLabel(QStringLiteral("Nothing to import"));
        title->setFont(AppTheme::font(AppTheme::TextStyle::titleLarge));
        auto* body = new QLabel(text);
        body->setObjectName(QStringLiteral("key_nothing_to_import_text"));
        body->setWordWrap(true);
        auto* ok = new QPushButton(QStringLiteral("OK"));
        ok->setObjectName(QStringLiteral("key_nothing_to_import_ok"));
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &sheet, [&sheet] { sheet.pop(true); });
        column->addWidget(title);
        column->addSpacing(8);
        column->addWidget(body);
        column->addSpacing(12);
        column->addWidget(ok, 0, Qt::AlignRight);
        return box;
    };
    // Named, not temporaries inside the co_await.
    QCoro::Task<std::optional<bool>> closing = AdaptiveSheet::show<bool>(this, std::move(build));
    co_await std::move(closing);
}

QCoro::Task<void> LogbookScreen::exportCsv()
{
    QPointer<LogbookScreen> self(this);
    if (m_busy || !m_bloc) {
        co_return;
    }
    // Every entry, whatever the Flights tab's filter shows.
    std::vector<LogbookEntry> entries = m_bloc->state().entries;
    const QString name = exportFileName(m_clock.now());
    setBusy(true);
    try {
        auto build = [entries] { return LogbookCsvExporter::buildCsv(entries).toUtf8(); };
        QCoro::Task<QByteArray> building = runInWorker(std::move(build));
        QByteArray bytes = co_await std::move(building);
        if (!self) {
            co_return;
        }
        if (!m_share) {
            throw std::runtime_error("sharing is not available");
        }
        co_await m_share->shareBytes(std::move(bytes), name, QStringLiteral("text/csv"), QStringLiteral("Quillmarsh logbook export"));
        if (!self) {
            co_return;
        }
        setBusy(false);
    } catch (const std::exception& e) {
        AppLogger::warning(QStringLiteral("LogbookScreen"), QStringLiteral("Export failed: ") + QString::fromUtf8(e.what()));
        if (!self) {
            co_return;
        }
        setBusy(false);
        showSnack(QStringLiteral("Could not export the logbook: ") + QString::fromUtf8(e.what()), true);
    }
}

QCoro::Task<void> LogbookScreen::openTrack(LogbookEntry entry)
{
    QPointer<LogbookScreen> self(this);
    if (!entry.trackJson) {
        if (!m_bloc) {
            co_return;
        }
        LogbookRepositoryImpl repository(m_bloc->services(), m_clock);
        const std::optional<QString> track = co_await repository.getTrack(entry.id);
        if (!self) {
            co_return;
        }
        if (!track) {
            showSnack(QStringLiteral("Track unavailable — check connection"));
            co_return;
        }
        entry.trackJson = *track;
    }
    if (AppRouter* router = AppRouter::of(this)) {
        router->push(QStringLiteral("/logbook/track"), entry);
    }
}

} // namespace qm
