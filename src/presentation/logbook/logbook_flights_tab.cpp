/*
 * Shows the logbook as one of two stacked pages, an empty state or a filterable list. New entries
 * come in through setEntries, and filters through the search field, the year chips and
 * resetFilters; a change in any of them runs rebuild. That hands the entries, query and year to
 * buildLogbookListModel and spreads the result over the chips, the totals line, the no-match label
 * and the row model. Clicks on rows go out as signals that carry the entry, so navigation is left
 * to whoever listens.
 */
#include "presentation/logbook/logbook_flights_tab.h"

#include "domain/common/decimal_format.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"
#include "presentation/logbook/logbook_entry_card_delegate.h"
#include "presentation/logbook/logbook_list_model.h"
#include "presentation/logbook/logbook_rows_model.h"
#include "presentation/common/layout_items.h"

#include <QAction>

#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

// name() writes "#rrggbb", so the alpha part of the colour is dropped in the style sheets built
// here.
QString flightsTabColor(QRgb rgb) { return QColor::fromRgba(rgb).name(); }

} // namespace

// Builds both pages once; rebuild afterwards only shows, hides and refills their widgets, apart
// from the year chips, which are made anew. The icon and title of the empty page have no text
// until the first setEntries.
LogbookFlightsTab::LogbookFlightsTab(QWidget* parent)
    : QWidget(parent), m_pages(new QStackedWidget(this)), m_model(new LogbookRowsModel(this)), m_delegate(new LogbookEntryCardDelegate(this))
{
    setObjectName(QStringLiteral("key_logbook_flights_tab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pages);

    // Empty state.
    m_emptyPage = new QWidget;
    auto* empty = new QVBoxLayout(m_emptyPage);
    empty->setContentsMargins(32, 32, 32, 32);
    empty->addStretch();
    m_emptyIcon = new QLabel;
    m_emptyIcon->setFont(MaterialIcons::font(64));
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    m_emptyIcon->setStyleSheet(QStringLiteral("color: %1;").arg(flightsTabColor(AppTheme::muted)));
    m_emptyTitle = new QLabel;
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setFont(AppTheme::font(AppTheme::TextStyle::titleMedium));
    m_emptyTitle->setWordWrap(true);
    m_emptyNote = new QLabel(QStringLiteral(
        "No flights are stored on this device yet. Flights synced to your account will appear once the server is "
        "reachable. New flights logged now are saved on this device and sync later."));
    m_emptyNote->setObjectName(QStringLiteral("key_logbook_offline_explanation"));
    m_emptyNote->setAlignment(Qt::AlignCenter);
    m_emptyNote->setWordWrap(true);
    m_emptyNote->setMaximumWidth(520);
    // Room for the wrapped note when the page is short (pending flights above the tabs): the
    // layout does not ask a wrapped label for its height.
    m_emptyNote->setMinimumHeight(m_emptyNote->fontMetrics().lineSpacing() * 6);
    m_emptyNote->setStyleSheet(QStringLiteral("color: %1;").arg(flightsTabColor(AppTheme::bodyWeak)));
    auto* logFlight = new QPushButton(MaterialIcons::icon(QStringLiteral("add"), QColor::fromRgba(AppTheme::title)), QStringLiteral("Log a Flight"));
    logFlight->setObjectName(QStringLiteral("key_logbook_log_first_flight"));
    connect(logFlight, &QPushButton::clicked, this, &LogbookFlightsTab::logFlightRequested);
    empty->addWidget(m_emptyIcon);
    empty->addSpacing(8);
    empty->addWidget(m_emptyTitle);
    empty->addWidget(m_emptyNote, 0, Qt::AlignHCenter);
    empty->addSpacing(16);
    empty->addWidget(logFlight, 0, Qt::AlignHCenter);
    empty->addStretch();
    // Must be added before the list page: rebuild selects the list by index 1.
    m_pages->addWidget(m_emptyPage);

    // The list page.
    auto* listPage = new QWidget;
    auto* column = new QVBoxLayout(listPage);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(6);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("key_logbook_search"));
    m_search->setPlaceholderText(QStringLiteral("Search tail, airport, route…"));
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    // Runs on each edit of the text. The query is trimmed, so a field holding only spaces counts
    // as no filter.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_query = text.trimmed();
        rebuild();
    });
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 0, 12, 0);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);

    m_chipScroll = new QScrollArea;
    m_chipScroll->setObjectName(QStringLiteral("key_logbook_year_chips"));
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    m_chipScroll->setWidgetResizable(true);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setFixedHeight(40);
    m_chipRow = new QWidget;
    m_chipLayout = new QHBoxLayout(m_chipRow);
    m_chipLayout->setContentsMargins(12, 0, 12, 0);
    m_chipLayout->setSpacing(8);
    m_chipScroll->setWidget(m_chipRow);
    column->addWidget(m_chipScroll);

    m_filterTotals = new QLabel;
    m_filterTotals->setObjectName(QStringLiteral("key_logbook_filter_totals"));
    m_filterTotals->setContentsMargins(16, 0, 16, 0);
    m_filterTotals->setStyleSheet(QStringLiteral("color: %1;").arg(flightsTabColor(AppTheme::accent)));
    column->addWidget(m_filterTotals);

    m_noMatch = new QLabel(QStringLiteral("No flights match"));
    m_noMatch->setObjectName(QStringLiteral("key_logbook_no_match"));
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setStyleSheet(QStringLiteral("color: %1;").arg(flightsTabColor(AppTheme::bodyWeak)));
    column->addWidget(m_noMatch, 1);

    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("key_logbook_list"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    // The list mixes month headers with entry cards, so the view must ask for the size of each row
    // instead of assuming one size for all.
    m_list->setUniformItemSizes(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->verticalScrollBar()->setSingleStep(24);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    column->addWidget(m_list, 1);
    m_pages->addWidget(listPage);

    // A click on a month header ends here without a signal, because get_if gives null for a row
    // that holds no entry.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        // The view reports the click on the map icon too; that one opens the track only.
        if (m_trackClickPending) {
            m_trackClickPending = false;
            return;
        }
        if (const auto* entry = std::get_if<LogbookEntry>(&m_model->rowAt(index.row()))) {
            Q_EMIT entryActivated(*entry);
        }
    });
    // The flag has to be set before the view's own clicked signal for the same press arrives, as
    // that handler swallows one click when it finds it set. The queued call clears it once control
    // is back in the event loop; without that, a track click that no clicked signal follows would
    // eat the pilot's next click on a card.
    connect(m_delegate, &LogbookEntryCardDelegate::trackClicked, this, [this](const QModelIndex& index) {
        m_trackClickPending = true;
        QMetaObject::invokeMethod(this, [this] { m_trackClickPending = false; }, Qt::QueuedConnection);
        if (const auto* entry = std::get_if<LogbookEntry>(&m_model->rowAt(index.row()))) {
            Q_EMIT trackRequested(*entry);
        }
    });
}

void LogbookFlightsTab::setEntries(const std::vector<LogbookEntry>& entries, bool offlineView)
{
    // An unchanged poll costs one comparison, not a rebuild.
    if (m_built && entries == m_entries && offlineView == m_offlineView) {
        return;
    }
    // m_built lets the first call through even when it brings no entries and offlineView is false.
    // Those values equal the initial members, and the comparison alone would leave the empty page
    // without its icon and title.
    m_built = true;
    m_entries = entries;
    m_offlineView = offlineView;
    rebuild();
}

void LogbookFlightsTab::rebuild()
{
    // Tests the whole logbook, not the matches: a filter that finds nothing stays on the list
    // page, where the search field and chips are at hand to change it.
    if (m_entries.empty()) {
        m_emptyIcon->setText(MaterialIcons::glyph(m_offlineView ? QStringLiteral("cloud_off") : QStringLiteral("menu_book")));
        m_emptyTitle->setText(m_offlineView ? QStringLiteral("Offline — showing device records only") : QStringLiteral("No flights logged"));
        m_emptyTitle->setObjectName(m_offlineView ? QStringLiteral("key_logbook_offline_note") : QStringLiteral("key_logbook_empty_title"));
        m_emptyTitle->setStyleSheet(QStringLiteral("color: %1;").arg(flightsTabColor(m_offlineView ? AppTheme::secondary : AppTheme::title)));
        m_emptyNote->setVisible(m_offlineView);
        m_model->setRows({});
        m_pages->setCurrentWidget(m_emptyPage);
        return;
    }
    m_pages->setCurrentIndex(1);
    LogbookListModel model = buildLogbookListModel(m_entries, m_query, m_year);
    const bool filtering = !m_query.isEmpty() || m_year.has_value();
    // Counts all entries, so typing a query cannot hide the field. With the threshold of 15, it
    // appears from 16 entries on.
    m_search->setVisible(static_cast<int>(m_entries.size()) > kSearchThreshold);
    // The years come from all entries, whatever the filter, so typing or picking a year keeps the
    // existing chips. This also means that a chip is not replaced while its own clicked handler is
    // running.
    if (model.years != m_shownYears) {
        rebuildChips(model.years);
    }
    // A single year leaves nothing to choose between.
    m_chipScroll->setVisible(model.years.size() > 1);
    m_filterTotals->setVisible(filtering && model.matchCount > 0);
    // One match of 1.5 hours reads "1 flight · 1.5h"; any other count takes the plural "s".
    m_filterTotals->setText(QStringLiteral("%1 flight%2 · %3h")
                                .arg(model.matchCount)
                                .arg(model.matchCount == 1 ? QString() : QStringLiteral("s"))
                                .arg(DecimalFormat::oneDecimal(model.matchHours)));
    // The label and the list have the same stretch and are shown in turn, so one takes over the
    // other's space.
    const bool nothing = filtering && model.matchCount == 0;
    m_noMatch->setVisible(nothing);
    m_list->setVisible(!nothing);
    // Rows include the month headers: 58 flights in 3 months make 61 rows, which is above 60 and
    // pins the scroll bar.
    m_list->setVerticalScrollBarPolicy(model.rows.size() > kAlwaysShowScrollBarRows ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    // Moves the rows out of the local model, so whatever reads model.rows has to come before this.
    m_model->setRows(std::move(model.rows));
}

void LogbookFlightsTab::resetFilters()
{
    m_year.reset();
    m_query.clear();
    {
        // Clearing the field would emit textChanged and run a rebuild of its own. With the signal
        // blocked, m_query has to be cleared by hand above, and the single rebuild below covers
        // both filters.
        const QSignalBlocker quiet(m_search);
        m_search->clear();
    }
    for (QPushButton* chip : m_chipRow->findChildren<QPushButton*>()) {
        chip->setChecked(false);
    }
    rebuild();
    m_list->scrollToTop();
}

// Replaces the whole chip row, in the order given, which buildLogbookListModel makes newest first.
// m_shownYears records what the row was made from, so that rebuild can tell when it has to be made
// again.
void LogbookFlightsTab::rebuildChips(const std::vector<int>& years)
{
    m_shownYears = years;
    LayoutItems::clear(m_chipLayout);
    if (m_year && std::find(years.begin(), years.end(), *m_year) == years.end()) {
        m_year.reset();
    }
    for (const int year : years) {
        auto* chip = new QPushButton(QString::number(year));
        chip->setObjectName(QStringLiteral("key_logbook_year_%1").arg(year));
        chip->setCheckable(true);
        chip->setProperty("qmChip", true);
        // Compares an optional with an int: with no year chosen this is false for every chip.
        chip->setChecked(m_year == year);
        chip->setCursor(Qt::PointingHandCursor);
        // clicked reports the state after the click, so pressing the ticked chip again passes
        // false and drops the year filter.
        connect(chip, &QPushButton::clicked, this, [this, year](bool checked) { setYear(checked ? std::optional<int>(year) : std::nullopt); });
        m_chipLayout->addWidget(chip);
    }
    // Takes up the spare width, which keeps the chips at the left.
    m_chipLayout->addStretch();
}

// Keeps at most one chip ticked by hand: with 2024 ticked, a click on 2023 unticks 2024 here.
// setChecked emits toggled but not clicked, so the loop does not call back into setYear. Chips are
// matched by their text, which must therefore stay the plain year number.
void LogbookFlightsTab::setYear(std::optional<int> year)
{
    m_year = year;
    for (QPushButton* chip : m_chipRow->findChildren<QPushButton*>()) {
        chip->setChecked(year && chip->text() == QString::number(*year));
    }
    rebuild();
}

} // namespace qm
