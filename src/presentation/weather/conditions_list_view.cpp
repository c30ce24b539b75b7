#include "presentation/weather/conditions_list_view.h"

#include "presentation/weather/conditions_list_model.h"
#include "presentation/weather/metar_card_painter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace qm {
namespace {

// Narrow enough never to widen the list past its viewport: rows take the viewport's width.
constexpr int kConditionsRowMinWidth = 200;

int conditionsRowTop(int row)
{
    return row == 0 ? ConditionsListView::kTopMargin : 0;
}

int conditionsRowBottom(int row, int rows)
{
    return row == rows - 1 ? ConditionsListView::kBottomMargin : ConditionsListView::kRowGap;
}

// Paints the METAR rows as cards and sizes the widget rows by their widgets.
class ConditionsRowDelegate : public QStyledItemDelegate {
public:
    explicit ConditionsRowDelegate(ConditionsListView& view) : QStyledItemDelegate(&view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const ConditionsListModel& model = m_view.conditions();
        const int row = index.row();
        const int width = m_view.viewport()->width();
        if (const Metar* metar = model.metarAt(row)) {
            const int card = m_painter.height(*metar, std::max(1, width - 2 * ConditionsListView::kSideMargin));
            return {kConditionsRowMinWidth, conditionsRowTop(row) + card + conditionsRowBottom(row, model.rowCount())};
        }
        // The widget's wrapper carries the row's margins.
        const QWidget* widget = m_view.indexWidget(index);
        if (!widget) {
            return {kConditionsRowMinWidth, 0};
        }
        return {kConditionsRowMinWidth, widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height()};
    }

    // Widget rows fill their row; the wrapper's margins place the widget.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const ConditionsListModel& model = m_view.conditions();
        const int row = index.row();
        const Metar* metar = model.metarAt(row);
        if (!metar) {
            return;
        }
        const QRectF card = QRectF(option.rect).adjusted(ConditionsListView::kSideMargin, conditionsRowTop(row),
                                                         -ConditionsListView::kSideMargin, -conditionsRowBottom(row, model.rowCount()));
        const bool focused = m_view.showsKeyboardFocus() && m_view.currentIndex() == index;
        m_painter.paint(*painter, card, *metar, m_view.units(), m_view.clock(), focused);
    }

private:
    ConditionsListView& m_view;
    MetarCardPainter m_painter;
};

} // namespace

ConditionsListView::ConditionsListView(const Clock& clock, QWidget* parent) : QListView(parent), m_clock(clock)
{
    m_model = new ConditionsListModel(this);
    setModel(m_model);
    setItemDelegate(new ConditionsRowDelegate(*this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    setResizeMode(QListView::Adjust);
    setLayoutMode(QListView::SinglePass);
    setUniformItemSizes(false);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractItemView::clicked, this, &ConditionsListView::open);
}

ConditionsListView::~ConditionsListView() = default;

void ConditionsListView::setContent(std::vector<QWidget*> leading, std::vector<Metar> metars, WeatherDisplayUnits units,
                                    std::vector<QWidget*> trailing)
{
    m_units = units;
    const int metarCount = static_cast<int>(metars.size());
    // The reset drops the widgets of the previous rows.
    m_model->setRows(static_cast<int>(leading.size()), std::move(metars), static_cast<int>(trailing.size()));
    const int rows = m_model->rowCount();
    const auto place = [this, rows](QWidget* widget, int row) {
        auto* wrapper = new QWidget;
        wrapper->setObjectName(QStringLiteral("weather_conditions_row"));
        auto* column = new QVBoxLayout(wrapper);
        column->setContentsMargins(kSideMargin, conditionsRowTop(row), kSideMargin, conditionsRowBottom(row, rows));
        column->setSpacing(0);
        column->addWidget(widget);
        setIndexWidget(m_model->index(row), wrapper);
    };
    for (int i = 0; i < static_cast<int>(leading.size()); ++i) {
        place(leading[static_cast<std::size_t>(i)], i);
    }
    for (int i = 0; i < static_cast<int>(trailing.size()); ++i) {
        place(trailing[static_cast<std::size_t>(i)], m_model->leadingRows() + metarCount + i);
    }
    scrollToTop();
}

const Metar* ConditionsListView::metarAt(const QPoint& viewportPoint) const
{
    const QModelIndex index = indexAt(viewportPoint);
    return index.isValid() ? m_model->metarAt(index.row()) : nullptr;
}

QRect ConditionsListView::metarCardRect(int metarIndex) const
{
    const int row = m_model->rowOfMetar(metarIndex);
    return visualRect(m_model->index(row))
        .adjusted(kSideMargin, conditionsRowTop(row), -kSideMargin, -conditionsRowBottom(row, m_model->rowCount()));
}

void ConditionsListView::open(const QModelIndex& index)
{
    const Metar* metar = index.isValid() ? m_model->metarAt(index.row()) : nullptr;
    if (metar && m_onOpen) {
        // The handler may replace the rows: hand it a copy.
        const Metar chosen = *metar;
        m_onOpen(chosen);
    }
}

void ConditionsListView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (currentIndex().isValid() && m_model->metarAt(currentIndex().row())) {
            m_keyboardFocus = true;
            open(currentIndex());
            event->accept();
            return;
        }
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        // The first or last card: the rows around the cards take no keyboard place.
        if (!m_model->metars().empty()) {
            const int last = static_cast<int>(m_model->metars().size()) - 1;
            const QModelIndex target = m_model->index(m_model->rowOfMetar(event->key() == Qt::Key_Home ? 0 : last));
            m_keyboardFocus = true;
            setCurrentIndex(target);
            if (event->key() == Qt::Key_Home) {
                scrollToTop();
            } else {
                scrollToBottom();
            }
            viewport()->update();
        }
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        m_keyboardFocus = true;
        viewport()->update();
        break;
    default: break;
    }
    QListView::keyPressEvent(event);
}

void ConditionsListView::mousePressEvent(QMouseEvent* event)
{
    if (m_keyboardFocus) {
        m_keyboardFocus = false;
        viewport()->update();
    }
    QListView::mousePressEvent(event);
}

void ConditionsListView::mouseMoveEvent(QMouseEvent* event)
{
    viewport()->setCursor(metarAt(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}

void ConditionsListView::leaveEvent(QEvent* event)
{
    viewport()->unsetCursor();
    QListView::leaveEvent(event);
}

} // namespace qm
