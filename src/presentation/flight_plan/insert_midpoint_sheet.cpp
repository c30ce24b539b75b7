/*
 * Offers two ways to put a point into a route at a given index: the dropped position itself, or a
 * known waypoint near it. The constructor builds the widgets and starts the nearby search, whose
 * end switches the stacked area to the hits or to the empty text. The first choice made sets
 * m_done, calls its callback and emits inserted; later taps do nothing. open hosts the sheet in an
 * adaptive container that is dismissed on inserted, and show also waits for that container to
 * complete.
 */
#include "presentation/flight_plan/insert_midpoint_sheet.h"

#include "core/log/app_logger.h"
#include "data/flight_plan/waypoint_search_service.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/route/waypoint_kind_style.h"
#include "presentation/route/waypoint_result_tile.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace qm {
namespace {

const QString kInsertMidpointLog = QStringLiteral("InsertMidpointSheet");

// "Use GPS Coordinates" with the position under it and an add symbol at the right.
class MidpointCoordinateTile : public QWidget {
public:
    // The tile declares no signals; a click or a key press reports back by calling the function
    // given here, which must not be empty.
    MidpointCoordinateTile(QString coordinate, std::function<void()> tap) : m_coordinate(std::move(coordinate)), m_tap(std::move(tap))
    {
        setObjectName(QStringLiteral("insert_midpoint_coordinate"));
        setFixedHeight(64);
        setCursor(Qt::PointingHandCursor);
        // Strong focus accepts both Tab and clicks, which lets the key handler below receive Enter
        // and Space.
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the tile when the pointer enters or leaves; paintEvent relies on that
        // for its lighter fill.
        setAttribute(Qt::WA_Hover);
        setToolTip(QStringLiteral("Insert the dropped position"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = QColor::fromRgb(AppTheme::raised);
        if (underMouse()) {
            fill = fill.lighter(115);
        }
        painter.setPen(hasFocus() ? QPen(QColor::fromRgb(AppTheme::focusBorder), 1.5) : QPen(QColor(0x33, 0x41, 0x55), 1));
        painter.setBrush(fill);
        // Inset by half a pixel so that the 1 px border lies wholly inside the widget instead of
        // being half cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppTheme::cardRadius, AppTheme::cardRadius);
        WaypointKindStyle::of(WaypointSearchResultType::coordinate).paint(painter, QRectF(12, (height() - 40) / 2.0, 40, 40), 22, true);
        QFont title = AppTheme::font(AppTheme::TextStyle::bodyMedium);
        title.setWeight(QFont::DemiBold);
        painter.setFont(title);
        painter.setPen(QColor::fromRgb(AppTheme::title));
        const int textLeft = 64;
        // Leaves 64 for the symbol and 48 for the add sign, so a tile 300 wide has 188 for text.
        // The clamp keeps the width from going negative on a very narrow tile.
        const int textWidth = std::max(0, width() - textLeft - 48);
        painter.drawText(QRect(textLeft, 10, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Use GPS Coordinates"));
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(13);
        painter.setFont(mono);
        painter.setPen(QColor::fromRgb(AppTheme::bodyWeak));
        painter.drawText(QRect(textLeft, 32, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(mono).elidedText(m_coordinate, Qt::ElideRight, textWidth));
        painter.setFont(MaterialIcons::font(24));
        painter.setPen(QColor::fromRgb(0x3B82F6));
        painter.drawText(QRect(width() - 44, 0, 32, height()), Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("add_circle")));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Checks the release position, so dragging off the tile before letting go cancels the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_tap();
        }
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            m_tap();
            return;
        }
        // The base class ignores keys it has no use for, which lets them travel on to the parent
        // widget.
        QWidget::keyPressEvent(event);
    }

private:
    QString m_coordinate;
    std::function<void()> m_tap;
};

} // namespace

// The sign becomes a letter: latitude 47.5 and longitude -8.25 give "47.5000N  8.2500W". The
// letter follows the unrounded value, so -0.00001 reads 0.0000 with S or W.
QString InsertMidpointSheet::formatCoordinate(const LatLng& position)
{
    // Negative zero is written as 0.0000 with N or E.
    const auto part = [](double value, QChar positive, QChar negative) {
        const bool south = value < 0.0;
        return QString::number(std::fabs(value), 'f', 4) + (south ? negative : positive);
    };
    return part(position.latitude, u'N', u'S') + QStringLiteral("  ") + part(position.longitude, u'E', u'W');
}

InsertMidpointSheet::InsertMidpointSheet(LatLng position, int insertIndex, std::shared_ptr<WaypointSearchService> searchService,
                                         InsertCoordinate onInsertCoordinate, InsertWaypoint onInsertWaypoint, QWidget* parent)
    : QWidget(parent)
    , m_position(position)
    , m_insertIndex(insertIndex)
    , m_searchService(std::move(searchService))
    , m_onInsertCoordinate(std::move(onInsertCoordinate))
    , m_onInsertWaypoint(std::move(onInsertWaypoint))
{
    setObjectName(QStringLiteral("insert_midpoint_sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 12);
    column->setSpacing(12);

    auto* title = new QLabel(QStringLiteral("Insert Waypoint"));
    title->setObjectName(QStringLiteral("insert_midpoint_title"));
    title->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 18px; font-weight: bold;"));
    column->addWidget(title);

    // The tile becomes a child of the sheet through the layout, so the captured this stays valid
    // for as long as the tile can be tapped.
    column->addWidget(new MidpointCoordinateTile(formatCoordinate(m_position), [this] {
        if (m_done) {
            return;
        }
        // Set before the callback runs, so a tap arriving during it cannot insert a second point.
        // The tiles of nearby hits test the same flag.
        m_done = true;
        m_onInsertCoordinate(m_position, m_insertIndex);
        // Comes last because the listener connected in open dismisses the sheet.
        Q_EMIT inserted();
    }));

    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #1E293B; border: none;"));
    column->addWidget(divider);
    auto* header = new QLabel(QStringLiteral("SNAP TO NEARBY"));
    header->setObjectName(QStringLiteral("insert_midpoint_header"));
    header->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px; font-weight: 600; letter-spacing: 1px;"));
    column->addWidget(header);

    // Holds three pages, progress, empty text and hits, of which refreshResults shows one at a
    // time.
    m_area = new QStackedWidget;
    m_progress = new QWidget;
    m_progress->setObjectName(QStringLiteral("insert_midpoint_progress"));
    auto* progressColumn = new QVBoxLayout(m_progress);
    auto* ring = new CircularProgressIndicator(QColor::fromRgb(AppTheme::accent), m_progress);
    ring->setFixedSize(32, 32);
    progressColumn->addWidget(ring, 0, Qt::AlignHCenter | Qt::AlignTop);
    progressColumn->addStretch();
    m_area->addWidget(m_progress);
    auto* emptyLabel = new QLabel(QStringLiteral("No nearby waypoints found"));
    emptyLabel->setObjectName(QStringLiteral("insert_midpoint_empty"));
    emptyLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    emptyLabel->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 14px; padding: 16px;"));
    m_empty = emptyLabel;
    m_area->addWidget(m_empty);
    // The hits scroll on their own: as a dialog the sheet keeps the height it opened with.
    auto* scroll = new QScrollArea;
    m_listScroll = scroll;
    scroll->setObjectName(QStringLiteral("insert_midpoint_results"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the list follow the viewport's width, so the tiles fill the row without horizontal
    // scrolling.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                                         "QScrollBar:vertical { width: 6px; background: transparent; margin-left: 2px; }"
                                         "QScrollBar::handle:vertical { background: #475569; border-radius: 3px; min-height: 24px; }"
                                         "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"));
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(8);
    scroll->setWidget(m_list);
    m_area->addWidget(scroll);
    column->addWidget(m_area, 1);
    // Room for the coordinate and about five hits when it opens as a dialog.
    setMinimumHeight(300);
    m_area->setMinimumHeight(180);

    // Has to follow the creation of the three pages and the list layout, since it switches between
    // them. It also picks the page to show before the search has answered.
    refreshResults();
    // A QCoro task starts at once and keeps running when its handle is dropped, so the search
    // outlives this constructor and may outlive the sheet; loadNearby guards against that itself.
    QCoro::Task<> loading = loadNearby();
    Q_UNUSED(loading);
}

QCoro::Task<> InsertMidpointSheet::loadNearby()
{
    // Turns null if the sheet is destroyed while the search is awaited.
    QPointer<InsertMidpointSheet> self(this);
    // This reference of its own keeps the service alive across the wait, even if the sheet and its
    // member are gone by then.
    std::shared_ptr<WaypointSearchService> service = m_searchService;
    QList<WaypointSearchResult> found;
    try {
        // Both the call and the wait sit inside the try, so an exception thrown at either point is
        // handled the same way.
        auto nearby = service->getWaypointsNearby(m_position, kNearbyLimit);
        found = co_await std::move(nearby);
    } catch (const std::exception& e) {
        AppLogger::debug(kInsertMidpointLog, QStringLiteral("nearby search failed: ") + QString::fromUtf8(e.what()));
        // A failed search counts as one without hits: the empty text appears and the dropped
        // position can still be inserted.
        found.clear();
    }
    // Needed before the first member access after the wait, on the failure path as well.
    if (!self) {
        co_return;
    }
    // Both fields must be set before refreshResults, which reads them to choose the page.
    m_results = std::move(found);
    m_loading = false;
    refreshResults();
}

// Shows the page that fits the search's progress. The last branch appends tiles and a stretch
// without removing earlier ones, so running it again with hits already listed would show them
// twice.
void InsertMidpointSheet::refreshResults()
{
    if (m_loading) {
        m_area->setCurrentWidget(m_progress);
        return;
    }
    // Covers both a result not yet set and a search that found nothing.
    if (!m_results || m_results->isEmpty()) {
        m_area->setCurrentWidget(m_empty);
        return;
    }
    for (const WaypointSearchResult& result : *m_results) {
        // Always nautical miles here, whatever unit the pilot chose elsewhere.
        const QString distance = result.distanceNm() ? QString::number(*result.distanceNm(), 'f', 1) + QStringLiteral(" nm") : QString();
        auto* tile = new WaypointResultTile(result, distance, QString());
        tile->setObjectName(QStringLiteral("insert_midpoint_result_") + result.identifier());
        // The hit is captured by copy, so the handler does not depend on m_results staying
        // unchanged. With the sheet as context, the connection ends when the sheet is destroyed.
        connect(tile, &WaypointResultTile::tapped, this, [this, result] {
            if (m_done) {
                return;
            }
            m_done = true;
            m_onInsertWaypoint(result, m_insertIndex);
            Q_EMIT inserted();
        });
        m_listLayout->addWidget(tile);
    }
    // Takes up the spare height, so a few tiles stay together at the top instead of spreading out.
    m_listLayout->addStretch();
    m_area->setCurrentWidget(m_listScroll);
}

AdaptiveSheet* InsertMidpointSheet::open(QWidget* context, LatLng position, int insertIndex,
                                         std::shared_ptr<WaypointSearchService> searchService, InsertCoordinate onInsertCoordinate,
                                         InsertWaypoint onInsertWaypoint)
{
    AdaptiveSheetOptions options;
    options.initialChildSize = 0.45;
    options.minChildSize = 0.25;
    options.maxChildSize = 0.7;
    options.dialogMaxWidth = 500;
    options.dialogMaxHeight = 600;
    // The builder captures its values by copy or move and so does not depend on the arguments of
    // open. It is not mutable: what it holds is copied into the sheet, not moved out.
    return AdaptiveSheet::open(
        context,
        [position, insertIndex, searchService = std::move(searchService), onInsertCoordinate = std::move(onInsertCoordinate),
         onInsertWaypoint = std::move(onInsertWaypoint)](AdaptiveSheet& sheet) -> QWidget* {
            auto* content = new InsertMidpointSheet(position, insertIndex, searchService, onInsertCoordinate, onInsertWaypoint);
            // The container is the connection's context, so the captured reference is not used
            // once the container has been destroyed.
            QObject::connect(content, &InsertMidpointSheet::inserted, &sheet, [&sheet] { sheet.dismiss(); });
            return content;
        },
        options);
}

QCoro::Task<> InsertMidpointSheet::show(QWidget* context, LatLng position, int insertIndex,
                                        std::shared_ptr<WaypointSearchService> searchService, InsertCoordinate onInsertCoordinate,
                                        InsertWaypoint onInsertWaypoint)
{
    AdaptiveSheet* sheet = open(context, position, insertIndex, std::move(searchService), std::move(onInsertCoordinate),
                                std::move(onInsertWaypoint));
    // The value is dropped because the choice has already gone out through the callbacks; awaiting
    // it just tells the caller that the sheet is finished.
    std::optional<std::any> value = co_await sheet->completion();
    Q_UNUSED(value);
}

} // namespace qm
