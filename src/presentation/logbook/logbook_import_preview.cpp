/*
 * Puts the result of parsing a logbook file before the pilot as a yes-or-no question. show opens
 * an adaptive sheet and builds the widget inside it; either button emits answered, which pops the
 * sheet with that value and lets the waiting coroutine return it. Nothing is imported here: the
 * caller acts on the returned bool.
 */
#include "presentation/logbook/logbook_import_preview.h"

#include "domain/common/decimal_format.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

QString LogbookImportPreview::summaryLine(const LogbookImportResult& result)
{
    std::vector<QDate> dates;
    double hours = 0.0;
    for (const ImportedFlight& flight : result.flights) {
        dates.push_back(flight.date);
        hours += flight.totalTime;
    }
    std::sort(dates.begin(), dates.end());
    // Every format other than foreFlight is called a CSV logbook.
    const QString format = result.format == LogbookImportFormat::foreFlight ? QStringLiteral("ForeFlight logbook") : QStringLiteral("CSV logbook");
    // front() and back() must not be called on an empty vector, so a result without flights gets
    // empty texts for both dates.
    const QString first = dates.empty() ? QString() : dates.front().toString(QStringLiteral("yyyy-MM-dd"));
    const QString last = dates.empty() ? QString() : dates.back().toString(QStringLiteral("yyyy-MM-dd"));
    return QStringLiteral("%1 · %2 to %3 · %4 hours").arg(format, first, last, DecimalFormat::oneDecimal(hours));
}

// Reads the result only while building the labels and keeps no reference to it, so it need not
// outlive the constructor.
LogbookImportPreview::LogbookImportPreview(const LogbookImportResult& result, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("key_import_preview"));
    // The number of parsed flights, used in the title and on the button. Flights already in the
    // logbook are not taken out of it.
    const int count = static_cast<int>(result.flights.size());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Import %1 flights").arg(count));
    title->setObjectName(QStringLiteral("key_import_title"));
    title->setFont(AppTheme::font(AppTheme::TextStyle::titleLarge));
    column->addWidget(title);
    auto* summary = new QLabel(summaryLine(result));
    summary->setObjectName(QStringLiteral("key_import_summary"));
    summary->setWordWrap(true);
    summary->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::body).name()));
    column->addWidget(summary);
    if (result.skippedRows > 0) {
        auto* skipped = new QLabel(QStringLiteral("%1 row(s) could not be parsed and will be skipped:").arg(result.skippedRows));
        skipped->setObjectName(QStringLiteral("key_import_skipped"));
        skipped->setWordWrap(true);
        skipped->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::secondary).name()));
        column->addWidget(skipped);
        auto* problems = new QLabel(result.warnings.join(QLatin1Char('\n')));
        problems->setObjectName(QStringLiteral("key_import_problems"));
        problems->setWordWrap(true);
        problems->setFont(AppTheme::font(AppTheme::TextStyle::bodySmall));
        problems->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::bodyWeak).name()));
        // Limits the problem list to 120 pixels and lets it scroll, so a file with many bad rows
        // does not push the buttons far down.
        auto* scroll = new QScrollArea;
        scroll->setWidget(problems);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setMaximumHeight(120);
        column->addWidget(scroll);
    }
    auto* note = new QLabel(QStringLiteral("Entries already in your logbook (same date, route, and time) are skipped automatically."));
    note->setWordWrap(true);
    note->setFont(AppTheme::font(AppTheme::TextStyle::bodySmall));
    note->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::muted).name()));
    column->addWidget(note);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("key_cancel_import"));
    auto* confirm = new QPushButton(QStringLiteral("Import %1").arg(count));
    confirm->setObjectName(QStringLiteral("key_confirm_import"));
    confirm->setDefault(true);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(confirm, 1);
    column->addLayout(buttons);
    // The buttons only report the answer; the widget does not close itself, so the listener has to
    // end the sheet.
    connect(cancel, &QPushButton::clicked, this, [this] { Q_EMIT answered(false); });
    connect(confirm, &QPushButton::clicked, this, [this] { Q_EMIT answered(true); });
}

QCoro::Task<bool> LogbookImportPreview::show(QWidget* context, const LogbookImportResult& result)
{
    // The builder and the task are named: temporaries inside a co_await may be destroyed twice.
    AdaptiveSheet::Builder build = [result](AdaptiveSheet& sheet) -> QWidget* {
        // Built from the lambda's own copy of the result, so the caller's object is not needed
        // once the coroutine has suspended. The sheet is the context of the connection below,
        // which therefore ends with it and cannot use a dead reference.
        auto* preview = new LogbookImportPreview(result);
        QObject::connect(preview, &LogbookImportPreview::answered, &sheet, [&sheet](bool import) { sheet.pop(import); });
        return preview;
    };
    QCoro::Task<std::optional<bool>> answering = AdaptiveSheet::show<bool>(context, std::move(build));
    const std::optional<bool> answer = co_await std::move(answering);
    // A sheet dismissed without an answer gives no value, which counts as Cancel.
    co_return answer.value_or(false);
}

} // namespace qm
