/*
 * Shows a route as chips that wrap over several lines, with arrows between them as insertion
 * points and one inline box for typing an identifier. The row does not edit the route itself:
 * taps, removals, drags and typed identifiers go out through callbacks, and a changed list comes
 * back through setWaypoints. Nearly everything visible is recreated by rebuild from the waypoints,
 * the active slot and the set of expanded procedures. The inline box alone is kept and moved
 * around. Work that finishes later, such as lookups, dialogs and timers, holds a guarded pointer,
 * because the row may be gone by then.
 */
#include "presentation/route/route_row.h"

#include "presentation/common/app_theme.h"

#include "core/log/app_logger.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/confirm_dialog.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/flow_layout.h"
#include "presentation/route/ident_suggestions_field.h"
#include "presentation/route/route_panel_kit.h"
#include "presentation/route/route_procedure_chip.h"
#include "presentation/route/route_waypoint_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

// The procedure identifier of the point, empty when it has none.
QString routeRowProcedureOf(const Waypoint& waypoint)
{
    return waypoint.procedureId.value_or(QString());
}

// The arguments are taken by value because the coroutine outlives the call that started it. The
// callback is a copy too, so it can run without reading the row again.
QCoro::Task<> routeRowConfirmRemove(QPointer<QWidget> context, QString identifier, int index, std::function<void(int)> remove)
{
    if (!context) {
        co_return;
    }
    auto asking = ConfirmDialog::show(context, QStringLiteral("Remove ") + identifier + QStringLiteral("?"),
                                      QStringLiteral("The waypoint leaves the route."), QStringLiteral("Remove"), true);
    const bool confirmed = co_await std::move(asking);
    // The context is tested a second time, since it may have been destroyed while the dialog was
    // open; its answer is then dropped.
    if (confirmed && context && remove) {
        remove(index);
    }
}

// Works like the removal question above, but the count serves only the dialog's text; the callback
// receives the procedure identifier alone.
QCoro::Task<> routeRowConfirmClearProcedure(QPointer<QWidget> context, QString procedureId, int count,
                                            std::function<void(const QString&)> clear)
{
    if (!context) {
        co_return;
    }
    auto asking = ConfirmDialog::show(context, procedureId, QString::number(count) + QStringLiteral(" procedure waypoints"),
                                      QStringLiteral("Clear procedure"), true);
    const bool confirmed = co_await std::move(asking);
    if (confirmed && context && clear) {
        clear(procedureId);
    }
}

} // namespace

// Any callback may be left empty: each is tested before it is called, so the matching control then
// does nothing.
RouteRow::RouteRow(std::shared_ptr<WaypointSearchService> searchService, Clock& clock, RouteRowCallbacks callbacks, QWidget* parent)
    : QWidget(parent), m_searchService(std::move(searchService)), m_clock(clock), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("route_row"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("route_row_chips"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The chips area takes the viewport's width, which makes the flow layout wrap the chips.
    // Without this the area would keep its own size and the chips could run out of sight, as the
    // horizontal bar is off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // As high as the chips need (heightForWidth), not a scroll area's default.
    m_scroll->setMinimumHeight(28);
    m_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    m_chipsArea = new QWidget;
    m_flow = new FlowLayout(6, 6, m_chipsArea);
    m_flow->setContentsMargins(0, 0, 0, 0);
    m_scroll->setWidget(m_chipsArea);
    row->addWidget(m_scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    m_swap = RoutePanelKit::iconButton(QStringLiteral("swap_horiz"), QStringLiteral("Swap departure/destination"), false,
                                       QStringLiteral("route_swap_button"), this);
    m_search = RoutePanelKit::iconButton(QStringLiteral("search"), QStringLiteral("Search waypoints"), true,
                                         QStringLiteral("route_search_button"), this);
    connect(m_swap, &QToolButton::clicked, this, [this] {
        if (m_callbacks.onSwap) {
            m_callbacks.onSwap();
        }
    });
    connect(m_search, &QToolButton::clicked, this, [this] {
        if (m_callbacks.onSearch) {
            m_callbacks.onSearch();
        }
    });
    buttons->addWidget(m_swap);
    buttons->addWidget(m_search);
    row->addLayout(buttons);
    // Keeps the buttons beside the first line of chips when the chips wrap onto more lines.
    row->setAlignment(buttons, Qt::AlignTop);

    // The inline identifier box: 80 x 28, a blue tint, the suggestions field and its end mark.
    m_inlineBox = new QWidget(m_chipsArea);
    m_inlineBox->setObjectName(QStringLiteral("route_inline_box"));
    m_inlineBox->setAttribute(Qt::WA_StyledBackground);
    m_inlineBox->setFixedHeight(28);
    m_inlineBox->setMinimumWidth(80);
    auto* boxRow = new QHBoxLayout(m_inlineBox);
    boxRow->setContentsMargins(6, 0, 2, 0);
    boxRow->setSpacing(0);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("route_inline_field"));
    m_field->setPlaceholderText(QStringLiteral("ICAO"));
    m_field->setFont(RoutePanelKit::mono(12));
    m_field->setFixedWidth(58);
    m_field->setFrame(false);
    // textEdited fires for typing but not for setText, so the correction below does not call this
    // again. setText moves the cursor to the end, hence the saved position: a "k" typed before
    // "SFO" becomes "KSFO" with the cursor still behind the K.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = m_field->cursorPosition();
            m_field->setText(upper);
            m_field->setCursorPosition(cursor);
        }
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { submitIdentifier(); });
    IdentSuggestionsOptions options;
    QPointer<RouteRow> self(this);
    // The chosen result itself is not used; submitIdentifier reads the text in the field, the same
    // path as pressing Return.
    options.onSelected = [self](const WaypointSearchResult&) {
        if (self) {
            self->submitIdentifier();
        }
    };
    // Suggestions need the search service; without one the box takes typed identifiers alone.
    if (m_searchService) {
        m_suggestions = new IdentSuggestionsField(m_field, m_searchService, m_clock, options);
        boxRow->addWidget(m_suggestions);
    } else {
        boxRow->addWidget(m_field);
    }
    m_spinner = new QLabel(MaterialIcons::glyph(QStringLiteral("autorenew")));
    m_spinner->setObjectName(QStringLiteral("route_inline_spinner"));
    m_spinner->setFont(MaterialIcons::font(14));
    m_spinner->setStyleSheet(QStringLiteral("color: #22D3EE; background: transparent;"));
    m_spinner->setToolTip(QStringLiteral("Looking up"));
    boxRow->addWidget(m_spinner);
    m_inlineClose = new QToolButton;
    m_inlineClose->setObjectName(QStringLiteral("route_inline_close"));
    m_inlineClose->setFixedSize(18, 18);
    m_inlineClose->setAutoRaise(true);
    m_inlineClose->setToolTip(QStringLiteral("Close"));
    connect(m_inlineClose, &QToolButton::clicked, this, [this] {
        // While the box shows a failed identifier its mark does nothing.
        if (!m_hasError && !m_isResolving) {
            deactivateSlot();
        }
    });
    boxRow->addWidget(m_inlineClose);
    m_inlineBox->hide();

    // The first build has to come last, since rebuild and refreshInlineBox use the swap button,
    // field, spinner and close button without checking them.
    rebuild();
}

RouteRow::~RouteRow()
{
    // Takes back a pending error timeout, so the clock does not keep a callback for a row that no
    // longer exists.
    if (m_errorTimer) {
        m_clock.cancel(*m_errorTimer);
    }
}

int RouteRow::heightForWidth(int width) const
{
    // Takes off the side margins (8 + 8), the spacings, 28 for each of the two buttons and 8 to
    // spare. A width of 480 leaves 392 for the chips; very narrow rows still count with 60. These
    // numbers repeat the constructor's layout and must change with it.
    const int chipsWidth = std::max(60, width - 16 - 4 - 28 - 4 - 28 - 8);
    // The 12 is the top and bottom margin of 6 each, the 2 is slack. One line of chips 28 high
    // gives a row of 42.
    return std::max(28, m_flow->heightForWidth(chipsWidth)) + 12 + 2;
}

QSize RouteRow::sizeHint() const
{
    const int w = width() > 0 ? width() : 480;
    return {w, heightForWidth(w)};
}

void RouteRow::setWaypoints(std::vector<Waypoint> waypoints)
{
    // An equal list is ignored, which spares the chips from being recreated while the user may be
    // dragging or pointing at one.
    if (waypoints == m_waypoints) {
        return;
    }
    m_waypoints = std::move(waypoints);
    rebuild();
}

// Brings the box in line with m_hasError and m_isResolving without touching the chips, so it can
// run in the middle of a lookup without moving anything else.
void RouteRow::refreshInlineBox()
{
    m_inlineBox->setStyleSheet(QStringLiteral("#route_inline_box { background: %1; border: 1px solid %2; border-radius: 6px; }")
                                   .arg(AppTheme::rgba(0xFF3B82F6, 0.15),
                                        m_hasError ? QStringLiteral("#F87171") : AppTheme::rgba(0xFF3B82F6, 0.5)));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                               .arg(m_hasError ? QStringLiteral("#F87171") : QStringLiteral("#F8FAFC")));
    // The field is locked during a lookup, so the text on screen stays the one being looked up.
    m_field->setEnabled(!m_isResolving);
    m_spinner->setVisible(m_isResolving);
    m_inlineClose->setVisible(!m_isResolving);
    m_inlineClose->setIcon(MaterialIcons::icon(QStringLiteral("close"), QColor::fromRgba(m_hasError ? RoutePanelKit::red : 0xFF94A3B8)));
    if (m_suggestions) {
        // Suggestions are placed near the first waypoint; an empty route gives no location at all.
        m_suggestions->setNearLocation(m_waypoints.empty() ? std::nullopt : std::optional<LatLng>(m_waypoints.front().location));
    }
}

// A slot is the index a new waypoint would get: the arrow for slot 2 stands directly before the
// waypoint that now has index 2.
QWidget* RouteRow::buildArrow(int slot)
{
    auto* arrow = new QToolButton(m_chipsArea);
    arrow->setObjectName(QStringLiteral("route_slot_arrow_%1").arg(slot));
    arrow->setFixedSize(16, 28);
    arrow->setAutoRaise(true);
    arrow->setCursor(Qt::PointingHandCursor);
    arrow->setToolTip(QStringLiteral("Insert a waypoint here"));
    arrow->setIcon(MaterialIcons::icon(QStringLiteral("arrow_forward"), QColor(0x64, 0x74, 0x8B)));
    arrow->setIconSize(QSize(14, 14));
    arrow->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(arrow, &QToolButton::clicked, this, [this, slot] { activateSlot(slot); });
    return arrow;
}

// Unlike the arrows, the plus always gets the slot behind the last waypoint, so it appends.
QWidget* RouteRow::buildPlus(int slot)
{
    auto* plus = new QToolButton(m_chipsArea);
    plus->setObjectName(QStringLiteral("route_add_slot"));
    plus->setFixedSize(28, 28);
    plus->setCursor(Qt::PointingHandCursor);
    plus->setToolTip(QStringLiteral("Add a waypoint"));
    plus->setIcon(MaterialIcons::icon(QStringLiteral("add"), QColor::fromRgba(RoutePanelKit::blue)));
    plus->setIconSize(QSize(18, 18));
    plus->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 6px; }")
                            .arg(AppTheme::rgba(0xFF3B82F6, 0.12), AppTheme::rgba(0xFF3B82F6, 0.4)));
    connect(plus, &QToolButton::clicked, this, [this, slot] { activateSlot(slot); });
    return plus;
}

void RouteRow::rebuild()
{
    // Has to be read first: hiding the box further down takes the focus away from its field.
    const bool hadFocus = m_field->hasFocus();
    // takeAt hands over the layout item but not its widget, so each is released separately. The
    // widgets go through deleteLater because rebuild often runs inside a click or toggle signal of
    // one of them, and deleting the sender at once would crash; they are hidden right away so that
    // old and new chips do not overlap. The inline box is spared for reuse.
    while (QLayoutItem* item = m_flow->takeAt(0)) {
        if (QWidget* widget = item->widget(); widget && widget != m_inlineBox) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_inlineBox->hide();
    // The chip that was marked is being thrown away, so the next drag move must compare against no
    // target.
    m_hoverTarget = -1;
    const int n = static_cast<int>(m_waypoints.size());
    RoutePanelKit::setIconButtonEnabled(m_swap, n >= 2, false);
    const auto addBox = [this] {
        m_flow->addWidget(m_inlineBox);
        m_inlineBox->show();
    };
    const auto addSlot = [&](int slot) {
        // The box takes the place of the arrow at the active slot, so the typed identifier appears
        // where the waypoint will go.
        if (m_activeSlot == slot) {
            addBox();
        } else {
            m_flow->addWidget(buildArrow(slot));
        }
    };
    int i = 0;
    while (i < n) {
        const Waypoint& w = m_waypoints[static_cast<std::size_t>(i)];
        const QString p = routeRowProcedureOf(w);
        // A run starts where the procedure differs from the one before. With procedures none, A,
        // A, A, none the run starts at index 1 with length 3. At indexes 2 and 3 the predecessor
        // matches, so an expanded run gets one heading chip and not three.
        if (!p.isEmpty() && (i == 0 || routeRowProcedureOf(m_waypoints[static_cast<std::size_t>(i - 1)]) != p)) {
            int run = 1;
            while (i + run < n && routeRowProcedureOf(m_waypoints[static_cast<std::size_t>(i + run)]) == p) {
                ++run;
            }
            // A procedure with a single waypoint here gets no group and shows as an ordinary chip.
            if (run >= 2) {
                const bool expanded = m_expandedProcedures.contains(p);
                auto* group = new RouteProcedureChip(p, run, expanded, m_clock, m_chipsArea);
                connect(group, &RouteProcedureChip::toggled, this, &RouteRow::toggleProcedure);
                connect(group, &RouteProcedureChip::optionsRequested, this, [this, run](const QString& id) {
                    routeRowConfirmClearProcedure(this, id, run, m_callbacks.onClearProcedure);
                });
                m_flow->addWidget(group);
                // A collapsed run is replaced by its group chip and skipped as a whole; an
                // expanded one falls through, so its waypoints follow the group chip one by one.
                if (!expanded) {
                    // A run that reaches the end of the route gets no slot here, because the
                    // closing slot is added after the loop.
                    if (i + run - 1 < n - 1) {
                        addSlot(i + run);
                    }
                    i += run;
                    continue;
                }
            }
        }
        // A lone waypoint counts as the first and not as the last, hence the n > 1.
        auto* chip = new RouteWaypointChip(w, i, i == 0, i == n - 1 && n > 1, n >= 2, m_clock, m_chipsArea);
        connect(chip, &RouteWaypointChip::tapped, this, [this](int index) {
            if (m_callbacks.onWaypointTap) {
                m_callbacks.onWaypointTap(index);
            }
        });
        connect(chip, &RouteWaypointChip::removeRequested, this, [this](int index) {
            if (m_callbacks.onRemoveWaypoint) {
                m_callbacks.onRemoveWaypoint(index);
            }
        });
        connect(chip, &RouteWaypointChip::optionsRequested, this, &RouteRow::showWaypointOptions);
        connect(chip, &RouteWaypointChip::dragMoved, this, &RouteRow::chipDragMoved);
        connect(chip, &RouteWaypointChip::dragEnded, this, &RouteRow::chipDragEnded);
        m_flow->addWidget(chip);
        // The last chip gets no slot after it in the loop; the end of the row is handled below.
        if (i == n - 1) {
            break;
        }
        addSlot(i + 1);
        ++i;
    }
    // At the end the box replaces the plus. An arrow goes before it so that it reads as the next
    // point, except in an empty route, where the box stands alone.
    if (m_activeSlot == n) {
        if (n >= 1) {
            m_flow->addWidget(buildArrow(n));
        }
        addBox();
    } else {
        m_flow->addWidget(buildPlus(n));
    }
    refreshInlineBox();
    // Gives the focus back only if the box found a place again; after its slot was closed it stays
    // hidden and the focus is not forced.
    if (hadFocus && m_inlineBox->isVisible()) {
        m_field->setFocus();
    }
    m_chipsArea->updateGeometry();
}

// Opening a slot starts afresh: text and error mark left from another slot are dropped before the
// box moves.
void RouteRow::activateSlot(int slot)
{
    m_activeSlot = slot;
    m_field->clear();
    m_hasError = false;
    rebuild();
    // After the layout has placed the box.
    QPointer<RouteRow> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            // The call arrives from the event loop, by which time the row may be gone or the slot
            // closed again, so both are checked.
            if (self && self->m_inlineBox->isVisible()) {
                self->m_field->setFocus();
                self->m_scroll->ensureWidgetVisible(self->m_inlineBox);
            }
        },
        Qt::QueuedConnection);
}

// With no active slot, rebuild puts an arrow or the plus back where the box was.
void RouteRow::deactivateSlot()
{
    m_activeSlot.reset();
    m_field->clear();
    m_hasError = false;
    rebuild();
}

// Looks up the typed identifier through the callback and waits for its answer. Success closes the
// box; failure keeps it open with the text in red for kErrorShownMs, so the identifier can be
// corrected.
QCoro::Task<> RouteRow::submitIdentifier()
{
    const QString text = m_field->text().trimmed().toUpper();
    // Return and a picked suggestion both lead here; m_isResolving lets only the first start a
    // lookup until it is answered.
    if (text.isEmpty() || m_isResolving || !m_callbacks.onSubmitIdentifier) {
        co_return;
    }
    m_isResolving = true;
    m_hasError = false;
    refreshInlineBox();
    std::optional<int> insertAt;
    // The position stays empty when the slot is behind the last waypoint. In a route of three,
    // slot 1 passes 1 and slot 3 passes nothing.
    if (m_activeSlot && *m_activeSlot < static_cast<int>(m_waypoints.size())) {
        insertAt = m_activeSlot;
    }
    QPointer<RouteRow> self(this);
    // A copy in this frame: a coroutine lambda reads its captures from its closure, which must
    // outlive the wait even when the row goes.
    const auto submit = m_callbacks.onSubmitIdentifier;
    auto resolving = submit(text, insertAt);
    const bool resolved = co_await std::move(resolving);
    // The row may have been destroyed during the wait, so no member may be touched before this
    // test.
    if (!self) {
        co_return;
    }
    m_isResolving = false;
    if (resolved) {
        m_field->clear();
        m_activeSlot.reset();
        // Removes the box from the row. The new waypoint does not come from here; it appears when
        // setWaypoints delivers the changed list.
        rebuild();
        co_return;
    }
    m_hasError = true;
    refreshInlineBox();
    // A second failure soon after the first cancels the older timeout, which would otherwise clear
    // the new error too early.
    if (m_errorTimer) {
        m_clock.cancel(*m_errorTimer);
    }
    m_errorTimer = m_clock.schedule(kErrorShownMs, [self] {
        if (self) {
            // Forgets the timer that has just fired, so that neither the destructor nor a later
            // failure tries to cancel it.
            self->m_errorTimer.reset();
            self->m_hasError = false;
            self->refreshInlineBox();
        }
    });
}

// The set is keyed by identifier and is kept when the waypoints change, so an expanded procedure
// stays open after an edit elsewhere in the route.
void RouteRow::toggleProcedure(const QString& procedureId)
{
    if (m_expandedProcedures.contains(procedureId)) {
        m_expandedProcedures.remove(procedureId);
    } else {
        m_expandedProcedures.insert(procedureId);
    }
    rebuild();
}

void RouteRow::dropChip(int from, int onto)
{
    const int n = static_cast<int>(m_waypoints.size());
    // A chip dropped on itself and indexes outside the list are ignored, so the callback only sees
    // a real move.
    if (n < 2 || from == onto || from < 0 || onto < 0 || from >= n || onto >= n) {
        return;
    }
    if (m_callbacks.onReorderWaypoints) {
        // The second number is a gap in the present list: behind the target when dragging right,
        // before it when dragging left. Dropping 0 onto 2 passes (0, 3); dropping 2 onto 0 passes
        // (2, 0).
        m_callbacks.onReorderWaypoints(from, from < onto ? onto + 1 : onto);
    }
}

int RouteRow::chipIndexAt(const QPoint& globalPos) const
{
    // childAt returns the innermost widget, which can be a part inside a chip, so the loop climbs
    // until it meets the chip itself. Gaps, arrows and procedure groups lead to -1.
    QWidget* under = m_chipsArea->childAt(m_chipsArea->mapFromGlobal(globalPos));
    while (under && under != m_chipsArea) {
        if (auto* chip = qobject_cast<RouteWaypointChip*>(under)) {
            return chip->index();
        }
        under = under->parentWidget();
    }
    return -1;
}

// The first move of a drag creates the ghost; later moves find it in m_dragGhost and only shift it
// and update the marked target.
void RouteRow::chipDragMoved(int from, const QPoint& globalPos)
{
    if (!m_dragGhost) {
        auto* source = m_chipsArea->findChild<RouteWaypointChip*>(QStringLiteral("waypoint_%1").arg(from));
        if (!source) {
            return;
        }
        // The copy that follows the pointer: the chip's picture at 80 %, raised over the row.
        const QPixmap picture = source->grab();
        // Comes after the grab, so the ghost shows the chip as it looked before it was marked as
        // being dragged.
        source->setDragSource(true);
        // The ghost belongs to the row and not to the chips area. The scroll area therefore does
        // not clip it, and chipIndexAt, which searches the chips area, does not find it under the
        // pointer.
        auto* ghost = new QLabel(this);
        ghost->setObjectName(QStringLiteral("route_drag_ghost"));
        QPixmap faded(picture.size());
        // The picture is measured in device pixels: at a ratio of 2, a chip of 60 x 28 is a pixmap
        // of 120 x 56. Without the ratio the copy would show at double size, and the resize below
        // divides by it for the same reason.
        faded.setDevicePixelRatio(picture.devicePixelRatio());
        faded.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is handed to the label.
            QPainter painter(&faded);
            painter.setOpacity(0.8);
            painter.drawPixmap(0, 0, picture);
        }
        ghost->setPixmap(faded);
        ghost->resize(picture.size() / picture.devicePixelRatio());
        ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
        ghost->show();
        ghost->raise();
        m_dragGhost = ghost;
    }
    // Centres the ghost on the pointer, in the row's coordinates.
    m_dragGhost->move(mapFromGlobal(globalPos) - QPoint(m_dragGhost->width() / 2, m_dragGhost->height() / 2));
    const int target = chipIndexAt(globalPos);
    // The dragged chip is no target for itself and counts as none.
    const int accepted = target != from ? target : -1;
    // Chips are touched only when the target changes. One pass both marks the new target and
    // clears the old one; -1 matches no chip and so clears them all.
    if (accepted != m_hoverTarget) {
        for (RouteWaypointChip* chip : m_chipsArea->findChildren<RouteWaypointChip*>()) {
            chip->setDropHover(chip->index() == accepted);
        }
        m_hoverTarget = accepted;
    }
}

void RouteRow::chipDragEnded(int from, const QPoint& globalPos)
{
    const int target = chipIndexAt(globalPos);
    if (m_dragGhost) {
        m_dragGhost->deleteLater();
        m_dragGhost = nullptr;
    }
    for (RouteWaypointChip* chip : m_chipsArea->findChildren<RouteWaypointChip*>()) {
        chip->setDropHover(false);
        chip->setDragSource(false);
    }
    m_hoverTarget = -1;
    // The drop comes last, after the ghost and marks are cleared, because the callback may bring a
    // new list and with it a rebuild that discards these chips.
    if (target >= 0) {
        dropChip(from, target);
    }
}

void RouteRow::showWaypointOptions(int index)
{
    const int n = static_cast<int>(m_waypoints.size());
    if (index < 0 || index >= n) {
        return;
    }
    // A copy, because the sheet stays open while m_waypoints may be replaced underneath it.
    const Waypoint waypoint = m_waypoints[static_cast<std::size_t>(index)];
    const bool first = index == 0;
    const bool last = index == n - 1 && n > 1;
    const QColor colour = RouteWaypointChip::colourFor(waypoint, first, last);
    const QString icon = RouteWaypointChip::iconFor(waypoint, first, last);
    // Here a lone airport counts as an end of the route, and by its index 0 it is offered
    // departure procedures.
    const bool endAirport = waypoint.type == WaypointType::airport && (index == 0 || index == n - 1);
    QPointer<RouteRow> self(this);
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 400;
    options.dialogMaxHeight = 400;
    options.initialChildSize = 0.5;
    options.maxChildSize = 0.5;
    // The captures are values, so the sheet's content does not lean on this function's locals or
    // on the row being alive.
    AdaptiveSheet::open(this, [self, waypoint, index, colour, icon, endAirport](AdaptiveSheet& sheet) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("route_waypoint_options"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 4, 0, 8);
        column->setSpacing(0);
        auto* heading = new QHBoxLayout;
        heading->setContentsMargins(16, 4, 16, 8);
        auto* mark = new QLabel(MaterialIcons::glyph(icon));
        mark->setFont(MaterialIcons::font(22));
        mark->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
        heading->addWidget(mark);
        auto* title = RoutePanelKit::label(waypoint.displayName(), 0xFFFFFFFF, 20, QFont::Bold);
        title->setFont(RoutePanelKit::mono(20, QFont::Bold));
        heading->addWidget(title, 1);
        column->addLayout(heading);
        column->addWidget(RoutePanelKit::divider());
        const auto addOption = [&](const QString& key, const QString& iconName, const QString& titleText, const QString& subtitle,
                                   QRgb tileColour, std::function<void()> action) {
            auto* tile = new RouteOptionTile(iconName, titleText, subtitle, QColor::fromRgba(tileColour));
            tile->setObjectName(key);
            // The sheet is told to close before the action runs, so a dialog opened by the action
            // does not have to share the screen with it. Each action checks the row again for
            // itself.
            QObject::connect(tile, &QAbstractButton::clicked, &sheet, [&sheet, action] {
                sheet.dismiss();
                action();
            });
            column->addWidget(tile);
        };
        addOption(QStringLiteral("waypoint_option_direct_to"), QStringLiteral("navigation"), QStringLiteral("Direct To"),
                  QStringLiteral("Navigate directly to this waypoint"), RoutePanelKit::blue, [self, index] {
                      if (self && self->m_callbacks.onDirectTo) {
                          self->m_callbacks.onDirectTo(index);
                      }
                  });
        if (waypoint.type == WaypointType::airport) {
            addOption(QStringLiteral("waypoint_option_airport_info"), QStringLiteral("info"), QStringLiteral("Airport Info"),
                      QStringLiteral("Weather, frequencies, FBO & procedures for ") + waypoint.identifier, RoutePanelKit::cyan,
                      [self, id = waypoint.identifier] {
                          if (self && self->m_callbacks.onAirportInfo) {
                              self->m_callbacks.onAirportInfo(id);
                          }
                      });
        }
        if (endAirport) {
            addOption(QStringLiteral("waypoint_option_procedures"), QStringLiteral("route"), QStringLiteral("View Procedures"),
                      index == 0 ? QStringLiteral("Select departure procedure (SID)")
                                 : QStringLiteral("Select arrival procedure (STAR/Approach)"),
                      RoutePanelKit::magenta, [self, index, waypoint] {
                          if (self && self->m_callbacks.onShowProcedures) {
                              self->m_callbacks.onShowProcedures(index, waypoint);
                          }
                      });
        }
        // This tile calls the callback straight away, whereas the options of a procedure group ask
        // for confirmation first.
        if (waypoint.procedureId) {
            addOption(QStringLiteral("waypoint_option_clear_procedure"), QStringLiteral("layers_clear"), QStringLiteral("Clear Procedure"),
                      QStringLiteral("Remove all waypoints from ") + *waypoint.procedureId, RoutePanelKit::amber,
                      [self, id = *waypoint.procedureId] {
                          if (self && self->m_callbacks.onClearProcedure) {
                              self->m_callbacks.onClearProcedure(id);
                          }
                      });
        }
        addOption(QStringLiteral("waypoint_option_remove"), QStringLiteral("delete_outline"), QStringLiteral("Remove from Route"),
                  QStringLiteral("Delete this waypoint"), RoutePanelKit::red, [self, index, id = waypoint.displayName()] {
                      if (self) {
                          // The row, not the sheet, serves as the dialog's context, since the
                          // sheet has already been dismissed when the question appears.
                          routeRowConfirmRemove(QPointer<QWidget>(self.data()), id, index, self->m_callbacks.onRemoveWaypoint);
                      }
                  });
        column->addSpacing(8);
        return content;
    }, options);
}

} // namespace qm
