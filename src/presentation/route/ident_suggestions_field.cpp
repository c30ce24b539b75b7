/*
 * Turns edits of a line edit into delayed waypoint searches and floats the hits over the window. A
 * change restarts a single clock timer, its expiry starts a coroutine, and the answer is filtered
 * and capped before the list is filled, placed and shown. The serial m_searchSeq ties these steps
 * together: a new search, a pick and Escape each raise it, and an answer carrying an older serial
 * is dropped. As an event filter, the same object also moves or hides the list with its
 * surroundings.
 */
#include "presentation/route/ident_suggestions_field.h"

#include "data/flight_plan/waypoint_search_service.h"
#include "presentation/route/ident_suggestion_list.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace qm {

// The clock is kept by address and must outlive this widget. Adding the box to the layout makes it
// a child of this widget.
IdentSuggestionsField::IdentSuggestionsField(QLineEdit* field, std::shared_ptr<WaypointSearchService> searchService, Clock& clock,
                                             IdentSuggestionsOptions options, QWidget* parent)
    : QWidget(parent), m_field(field), m_searchService(std::move(searchService)), m_clock(&clock), m_options(std::move(options))
{
    setObjectName(QStringLiteral("ident_suggestions_field"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_field);
    connect(m_field, &QLineEdit::textChanged, this, &IdentSuggestionsField::onTextChanged);
    connect(m_field, &QLineEdit::cursorPositionChanged, this, &IdentSuggestionsField::onTextChanged);
    connect(m_field, &QLineEdit::selectionChanged, this, &IdentSuggestionsField::onTextChanged);
    m_field->installEventFilter(this);
}

// The list's pick callback holds a plain this, so the list must not outlive the field. m_list is a
// QPointer, which makes the delete harmless when the window has already destroyed the list.
IdentSuggestionsField::~IdentSuggestionsField()
{
    cancelDebounce();
    // The list lives in the window, not under this widget.
    delete m_list.data();
}

bool IdentSuggestionsField::isListShown() const
{
    return m_list && m_list->isVisible();
}

QWidget* IdentSuggestionsField::list() const
{
    return m_list.data();
}

void IdentSuggestionsField::cancelDebounce()
{
    if (m_debounce) {
        m_clock->cancel(*m_debounce);
        m_debounce.reset();
    }
}

void IdentSuggestionsField::onTextChanged()
{
    // select() writes into the box, and the signals that sets off arrive here synchronously;
    // without this check a pick would start a new search.
    if (m_writing) {
        return;
    }
    cancelDebounce();
    QPointer<IdentSuggestionsField> self(this);
    m_debounce = m_clock->schedule(kDebounceMs, [self] {
        if (self) {
            // The timer has fired, so its id is spent and must not be cancelled later.
            self->m_debounce.reset();
            self->search();
        }
    });
}

void IdentSuggestionsField::search()
{
    const QString text = m_field->text().trimmed();
    // Raised before the length check, so that clearing the box also invalidates a search still
    // under way.
    const int serial = ++m_searchSeq;
    if (text.size() < kMinQueryLength) {
        hide();
        return;
    }
    // A QCoro task starts at once and runs on after its handle is dropped.
    QCoro::Task<> searching = runSearch(text, serial);
    Q_UNUSED(searching);
}

QCoro::Task<> IdentSuggestionsField::runSearch(QString text, int serial)
{
    // What the search needs is copied into locals, because this widget may be destroyed during the
    // await. Members are touched again only once self has been checked.
    QPointer<IdentSuggestionsField> self(this);
    std::shared_ptr<WaypointSearchService> service = m_searchService;
    const std::optional<LatLng> near = m_options.nearLocation;
    const bool airportsOnly = m_options.airportsOnly;
    QList<WaypointSearchResult> found;
    try {
        auto searching = service->searchWaypoints(text, near);
        found = co_await std::move(searching);
    } catch (const std::exception&) {
        // A failed search suggests nothing; the pilot can still submit what was typed.
        found.clear();
    }
    if (!self || serial != m_searchSeq) {
        co_return;
    }
    QList<WaypointSearchResult> kept;
    for (const WaypointSearchResult& r : found) {
        // The cap counts hits that passed the filter: with airportsOnly, ten hits of which four
        // are airports give four rows.
        if (!airportsOnly || r.type() == WaypointSearchResultType::airport) {
            kept.append(r);
            if (kept.size() == kMaxSuggestions) {
                break;
            }
        }
    }
    // The box may have lost the focus while the search ran.
    if (kept.isEmpty() || !m_field->hasFocus()) {
        hide();
        co_return;
    }
    m_suggestions = std::move(kept);
    showList();
}

void IdentSuggestionsField::hide()
{
    if (m_list) {
        m_list->hide();
    }
    m_suggestions.clear();
}

void IdentSuggestionsField::showList()
{
    QWidget* host = window();
    if (!host) {
        return;
    }
    // A field moved to another window needs a new list there, since the list is a child of its
    // host.
    if (!m_list || m_list->parentWidget() != host) {
        delete m_list.data();
        m_list = new IdentSuggestionList([this](const WaypointSearchResult& r) { select(r); }, host);
        watchAncestors();
    }
    m_list->setSuggestions(m_suggestions);
    placeList();
    m_list->show();
    m_list->raise();
}

void IdentSuggestionsField::placeList()
{
    if (!m_list) {
        return;
    }
    QWidget* host = m_list->parentWidget();
    const QPoint corner = m_field->mapTo(host, QPoint(0, m_field->height() + 4));
    // Leaves 24 px of the window free: a 280 px window gives a 256 px list, an 800 px one the full
    // 300.
    const int width = std::clamp(host->width() - 24, 0, 300);
    m_list->setGeometry(corner.x(), corner.y(), width, m_list->wantedHeight());
}

void IdentSuggestionsField::watchAncestors()
{
    for (const QPointer<QWidget>& w : m_watched) {
        if (w) {
            w->removeEventFilter(this);
        }
    }
    m_watched.clear();
    // The box moves with every ancestor (a scrolled list, a resized window): the list follows.
    for (QWidget* w = m_field; w; w = w->parentWidget()) {
        if (w != m_field) {
            w->installEventFilter(this);
        }
        m_watched.append(w);
        if (w->isWindow()) {
            break;
        }
    }
}

void IdentSuggestionsField::select(const WaypointSearchResult& result)
{
    // Discards both a running search and a waiting one, either of which could reopen the list
    // after the pick.
    ++m_searchSeq;
    cancelDebounce();
    m_writing = true;
    m_field->setText(result.identifier());
    m_field->setCursorPosition(static_cast<int>(result.identifier().size()));
    m_writing = false;
    hide();
    if (m_options.onSelected) {
        m_options.onSelected(result);
    }
}

bool IdentSuggestionsField::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusOut:
        if (watched == m_field) {
            hide();
        }
        break;
    case QEvent::KeyPress:
        // Escape is consumed only while the list shows; otherwise it goes on to the box and
        // whatever handles it there.
        if (watched == m_field && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && isListShown()) {
            ++m_searchSeq;
            cancelDebounce();
            hide();
            return true;
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (isListShown()) {
            placeList();
        }
        break;
    // The list hangs on the window, so it would stay on screen when only the box or a page around
    // it is hidden.
    case QEvent::Hide:
        if (isListShown()) {
            hide();
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qm
