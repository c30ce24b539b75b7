/*
 * Runs the waypoint search form, from typed text to a chosen hit. Each edit restarts a delay on
 * the clock; when it ends, search() numbers the request and starts runSearch(), which awaits the
 * service and stores the answer. m_results holds the whole answer and m_filteredResults the part
 * the current filter lets through, which is what refreshResults() shows and Enter picks from.
 * m_searchSerial ties an answer to the latest request, so a late one cannot replace newer hits. A
 * tapped card or Enter emits chosen.
 */
#include "presentation/route/waypoint_search_content.h"

#include "core/log/app_logger.h"
#include "data/flight_plan/waypoint_search_service.h"
#include "domain/navigation/unit_formatter.h"
#include "presentation/aircraft/upper_case_text_formatter.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/route/waypoint_result_tile.h"
#include "presentation/common/layout_items.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace qm {
namespace {

const QString kWaypointSearchModalLog = QStringLiteral("WaypointSearchModal");

// The whole style sheet is replaced on each call. The "selected" property does not affect the
// look; it only makes the state readable from outside.
void styleWaypointFilterChip(QPushButton* chip, bool selected)
{
    chip->setStyleSheet(selected ? QStringLiteral("QPushButton { color: #FFFFFF; background: rgba(37,99,235,0.35);"
                                                  " border: 1px solid #3B82F6; border-radius: 14px; padding: 4px 16px;"
                                                  " font-size: 13px; font-weight: 600; }")
                                 : QStringLiteral("QPushButton { color: #CBD5E1; background: #1E293B; border: 1px solid #334155;"
                                                  " border-radius: 14px; padding: 4px 16px; font-size: 13px; }"
                                                  "QPushButton:hover { background: #273449; }"));
    chip->setProperty("selected", selected);
}

} // namespace

// The clock is kept as a pointer and used again in the destructor, so it must outlive this widget.
// The refresh calls at the end need the chips and all three pages to exist already.
WaypointSearchContent::WaypointSearchContent(std::shared_ptr<WaypointSearchService> searchService, std::optional<LatLng> nearLocation,
                                             DistanceUnits distanceUnits, Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_searchService(std::move(searchService))
    , m_nearLocation(nearLocation)
    , m_distanceUnits(distanceUnits)
    , m_clock(&clock)
{
    setObjectName(QStringLiteral("waypoint_search_sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 8);
    column->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* titleIcon = new QLabel(MaterialIcons::glyph(QStringLiteral("search")));
    titleIcon->setFont(MaterialIcons::font(22));
    titleIcon->setStyleSheet(QStringLiteral("color: #60A5FA;"));
    titleRow->addWidget(titleIcon);
    auto* title = new QLabel(QStringLiteral("Search Waypoints"));
    title->setObjectName(QStringLiteral("waypoint_search_title"));
    title->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 18px; font-weight: bold;"));
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);

    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("waypoint_search_box"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#waypoint_search_box { background: #1E293B; border: 1px solid #334155; border-radius: 12px; }"));
    box->setFixedHeight(48);
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 0, 4, 0);
    auto* place = new QLabel(MaterialIcons::glyph(QStringLiteral("place")));
    place->setFont(MaterialIcons::font(20));
    place->setStyleSheet(QStringLiteral("color: #94A3B8;"));
    boxRow->addWidget(place);
    m_searchBox = new QLineEdit;
    m_searchBox->setObjectName(QStringLiteral("waypoint_search_field"));
    m_searchBox->setPlaceholderText(QStringLiteral("KSFO, OAK, MOVER..."));
    // Typed text passes through the validator before textChanged is emitted, so the search sees
    // the text as the validator left it. The field is its parent and deletes it.
    m_searchBox->setValidator(new UpperCaseTextFormatter(m_searchBox));
    m_searchBox->setFrame(false);
    m_searchBox->setMinimumHeight(40);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(16);
    m_searchBox->setFont(mono);
    m_searchBox->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: #F1F5F9; border: none; }"));
    // The filter sees key presses before the field does, which is how Enter can be taken over.
    m_searchBox->installEventFilter(this);
    boxRow->addWidget(m_searchBox, 1);
    m_clearButton = new QToolButton;
    m_clearButton->setObjectName(QStringLiteral("waypoint_search_clear"));
    m_clearButton->setIcon(MaterialIcons::icon(QStringLiteral("close")));
    m_clearButton->setIconSize(QSize(18, 18));
    m_clearButton->setToolTip(QStringLiteral("Clear"));
    m_clearButton->setAutoRaise(true);
    m_clearButton->setCursor(Qt::PointingHandCursor);
    // The field starts empty; onSearchChanged() shows the button once there is text.
    m_clearButton->hide();
    boxRow->addWidget(m_clearButton);
    column->addWidget(box);
    connect(m_searchBox, &QLineEdit::textChanged, this, &WaypointSearchContent::onSearchChanged);
    connect(m_clearButton, &QToolButton::clicked, this, &WaypointSearchContent::clearSearch);

    auto* chipHost = new QScrollArea;
    chipHost->setObjectName(QStringLiteral("waypoint_search_chips"));
    chipHost->setFrameShape(QFrame::NoFrame);
    // The chip row fills the area when there is room and scrolls sideways when the sheet is
    // narrower than the chips.
    chipHost->setWidgetResizable(true);
    chipHost->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipHost->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipHost->setFixedHeight(38);
    chipHost->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* chips = new QWidget;
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    for (WaypointFilter filter : enumValues<WaypointFilter>()) {
        auto* chip = new QPushButton(enumLabel(filter));
        chip->setObjectName(QStringLiteral("waypoint_filter_") + enumName(filter));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setMinimumHeight(30);
        connect(chip, &QPushButton::clicked, this, [this, filter] { setFilter(filter); });
        chipRow->addWidget(chip);
        // Chips are appended in the order of enumValues(), and refreshChips() relies on that order
        // to pair them with their filters.
        m_chips.append(chip);
    }
    chipRow->addStretch();
    chipHost->setWidget(chips);
    column->addWidget(chipHost);

    // Three pages share this space: the progress ring, a message with an icon, and the hit list.
    // refreshResults() picks one.
    m_area = new QStackedWidget;
    m_area->setObjectName(QStringLiteral("waypoint_search_area"));
    m_progress = new QWidget;
    m_progress->setObjectName(QStringLiteral("waypoint_search_progress"));
    auto* progressColumn = new QVBoxLayout(m_progress);
    auto* ring = new CircularProgressIndicator(QColor::fromRgb(AppTheme::accent), m_progress);
    ring->setFixedSize(36, 36);
    progressColumn->addWidget(ring, 0, Qt::AlignHCenter | Qt::AlignTop);
    progressColumn->addStretch();
    m_area->addWidget(m_progress);

    m_messagePage = new QWidget;
    auto* messageColumn = new QVBoxLayout(m_messagePage);
    messageColumn->setContentsMargins(0, 32, 0, 0);
    messageColumn->setSpacing(12);
    m_messageIcon = new QLabel;
    m_messageIcon->setFont(MaterialIcons::font(48));
    m_messageIcon->setStyleSheet(QStringLiteral("color: #475569;"));
    m_messageIcon->setAlignment(Qt::AlignCenter);
    messageColumn->addWidget(m_messageIcon);
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("waypoint_search_message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 15px;"));
    messageColumn->addWidget(m_message);
    messageColumn->addStretch();
    m_area->addWidget(m_messagePage);

    m_listScroll = new QScrollArea;
    m_listScroll->setObjectName(QStringLiteral("waypoint_search_results"));
    m_listScroll->setFrameShape(QFrame::NoFrame);
    m_listScroll->setWidgetResizable(true);
    m_listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                                               "QScrollBar:vertical { width: 6px; background: transparent; margin-left: 2px; }"
                                               "QScrollBar::handle:vertical { background: #475569; border-radius: 3px; min-height: 24px; }"
                                               "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"));
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    // 8 pixels kept free under the last card.
    m_listLayout->setContentsMargins(0, 0, 0, 8);
    m_listLayout->setSpacing(8);
    // The layout is already installed on m_list here, so the scroll area follows its size as cards
    // come and go.
    m_listScroll->setWidget(m_list);
    m_area->addWidget(m_listScroll);
    column->addWidget(m_area, 1);

    // Opened as a dialog the sheet takes its height from this: room for about seven hits.
    setMinimumHeight(520);
    // These calls mark the initial filter's chip and, with nothing typed yet, show the hint to
    // enter an identifier.
    refreshChips();
    refreshResults();
}

WaypointSearchContent::~WaypointSearchContent()
{
    // Only the waiting delay is cancelled. A search already under way runs on and finds through
    // its QPointer that the widget is gone.
    cancelDebounce();
}

void WaypointSearchContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_searchBox->setFocus(Qt::OtherFocusReason);
}

// While a delay or a search is pending, m_filteredResults still belongs to the earlier text, so
// Enter must not choose from it. In that case the key goes on to the field as usual; when a hit is
// chosen, the key is consumed.
bool WaypointSearchContent::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_searchBox && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter takes the first hit shown, once the answer for this text is in.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !m_isSearching && !m_debounce &&
            !m_filteredResults.isEmpty()) {
            Q_EMIT chosen(m_filteredResults.first());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WaypointSearchContent::cancelDebounce()
{
    if (m_debounce) {
        m_clock->cancel(*m_debounce);
        // A set m_debounce means that a delay is pending. eventFilter() reads it that way, so the
        // id must not stay behind after the cancel.
        m_debounce.reset();
    }
}

void WaypointSearchContent::onSearchChanged(const QString& text)
{
    m_clearButton->setVisible(!text.isEmpty());
    // Each edit replaces the previous delay: typing K, S, F, O faster than kDebounceMs starts one
    // search, for "KSFO".
    cancelDebounce();
    QPointer<WaypointSearchContent> self(this);
    m_debounce = m_clock->schedule(kDebounceMs, [self, text] {
        if (self) {
            // The id is dropped before searching because this timer has fired; left set, it would
            // keep Enter blocked after the answer arrives.
            self->m_debounce.reset();
            self->search(text);
        }
    });
}

void WaypointSearchContent::clearSearch()
{
    m_searchBox->clear();
    // Clearing a non-empty field emits textChanged, which schedules a new delay. The cancel
    // therefore has to follow clear(), and the empty search then runs at once instead of after the
    // delay.
    cancelDebounce();
    search(QString());
    m_searchBox->setFocus(Qt::OtherFocusReason);
}

void WaypointSearchContent::search(const QString& text)
{
    // The number goes up for empty text too, so clearing the box also invalidates a search still
    // under way.
    const int serial = ++m_searchSerial;
    if (text.isEmpty()) {
        m_results.clear();
        m_filteredResults.clear();
        m_isSearching = false;
        refreshResults();
        return;
    }
    // This is set before runSearch() starts, because the coroutine runs at once and may finish
    // without suspending. Setting it afterwards would leave the ring showing over a finished
    // search.
    m_isSearching = true;
    refreshResults();
    // Letting the task object go does not stop the coroutine; it carries on and reports through
    // the members.
    QCoro::Task<> searching = runSearch(text, serial);
    Q_UNUSED(searching);
}

// The text is taken by value so that it lives in the coroutine's frame; a reference could dangle
// after the first suspension.
QCoro::Task<> WaypointSearchContent::runSearch(QString text, int serial)
{
    QPointer<WaypointSearchContent> self(this);
    // Kept alive here, so a sheet closed meanwhile does not take the service from under the search.
    std::shared_ptr<WaypointSearchService> service = m_searchService;
    AppLogger::debug(kWaypointSearchModalLog, QStringLiteral("Searching for \"%1\"").arg(text));
    QList<WaypointSearchResult> found;
    // A failure is only noted here and handled further down, because the widget and the serial
    // have to be checked first in that case too.
    std::optional<QString> error;
    try {
        auto searching = service->searchWaypoints(text, m_nearLocation);
        found = co_await std::move(searching);
        AppLogger::debug(kWaypointSearchModalLog, QStringLiteral("Got %1 results").arg(found.size()));
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // The widget may have been destroyed during the await, so this check comes before any use of a
    // member.
    if (!self) {
        co_return;
    }
    // If "KS" is request 1 and "KSF" request 2, a late answer to 1 finds m_searchSerial at 2 and
    // is dropped. m_isSearching stays untouched, since it now belongs to the newer request.
    if (serial != m_searchSerial) {
        AppLogger::debug(kWaypointSearchModalLog, QStringLiteral("Dropped the answer for \"%1\": the box moved on").arg(text));
        co_return;
    }
    if (error) {
        // The previous hits stay on screen.
        AppLogger::debug(kWaypointSearchModalLog, QStringLiteral("Search error: ") + *error);
        m_isSearching = false;
        refreshResults();
        co_return;
    }
    m_results = std::move(found);
    // The filter is read now, not when the search began, so a chip tapped while waiting applies to
    // this answer.
    m_filteredResults = applyFilter(m_results, m_filter);
    m_isSearching = false;
    refreshResults();
}

QList<WaypointSearchResult> WaypointSearchContent::applyFilter(const QList<WaypointSearchResult>& results, WaypointFilter filter)
{
    if (filter == WaypointFilter::all) {
        return results;
    }
    // The last branch takes whatever is neither airports nor navaids as fixes. Coordinate and user
    // hits match none of the three and show only under the "all" filter.
    const WaypointSearchResultType wanted = filter == WaypointFilter::airports  ? WaypointSearchResultType::airport
                                            : filter == WaypointFilter::navaids ? WaypointSearchResultType::navaid
                                                                                : WaypointSearchResultType::fix;
    QList<WaypointSearchResult> kept;
    for (const WaypointSearchResult& r : results) {
        if (r.type() == wanted) {
            kept.append(r);
        }
    }
    return kept;
}

void WaypointSearchContent::setFilter(WaypointFilter filter)
{
    m_filter = filter;
    // The filter is applied to the full answer already held, so switching chips needs no new
    // search and can bring hidden hits back.
    m_filteredResults = applyFilter(m_results, m_filter);
    refreshChips();
    refreshResults();
}

void WaypointSearchContent::refreshChips()
{
    const auto filters = enumValues<WaypointFilter>();
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        // Chip i stands for filter i, so comparing with m_filter marks the current one.
        styleWaypointFilterChip(m_chips[i], filters[static_cast<std::size_t>(i)] == m_filter);
    }
}

void WaypointSearchContent::refreshResults()
{
    // The list is rebuilt from the hits shown: at most 50 cards.
    LayoutItems::clear(m_listLayout);
    // The ring takes precedence over hits, so a filter change during a search does not bring the
    // old cards back.
    if (m_isSearching) {
        m_area->setCurrentWidget(m_progress);
        return;
    }
    if (!m_filteredResults.isEmpty()) {
        for (const WaypointSearchResult& result : m_filteredResults) {
            // A hit without a distance gets an empty string, and its card then centres the
            // subtitle alone.
            const QString distance = result.distanceNm() ? UnitFormatter::distance(m_distanceUnits, *result.distanceNm()) : QString();
            auto* tile = new WaypointResultTile(result, distance, result.subtitle());
            // The hit is captured by value because the list it came from can be replaced while the
            // card still exists.
            connect(tile, &WaypointResultTile::tapped, this, [this, result] { Q_EMIT chosen(result); });
            m_listLayout->addWidget(tile);
        }
        // The stretch takes up spare height, so a few cards stay at the top.
        m_listLayout->addStretch();
        m_area->setCurrentWidget(m_listScroll);
        return;
    }
    // Text with no hits to show reads as "No results found", also when the filter alone removed
    // them: an answer with only airports does this under the navaids chip.
    const bool typed = !m_searchBox->text().isEmpty();
    m_messageIcon->setText(MaterialIcons::glyph(typed ? QStringLiteral("search_off") : QStringLiteral("search")));
    m_message->setText(typed ? QStringLiteral("No results found") : QStringLiteral("Enter an identifier to search"));
    m_area->setCurrentWidget(m_messagePage);
}

} // namespace qm
