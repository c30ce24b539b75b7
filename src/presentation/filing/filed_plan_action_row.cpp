/*
 * Places a set of buttons by hand instead of through a QLayout, wrapping them into right-aligned
 * lines. One routine, arrange, both measures and places: the size queries call it without placing,
 * and resizeEvent calls it with placing, so the height promised to the parent layout matches what
 * is drawn.
 */
#include "presentation/filing/filed_plan_action_row.h"

#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

namespace qm {

FiledPlanActionRow::FiledPlanActionRow(QWidget* parent) : QWidget(parent)
{
    // Parent layouts look at this flag in the size policy, so without it the row would not grow
    // when it wraps.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FiledPlanActionRow::addButton(QPushButton* button)
{
    button->setParent(this);
    button->show();
    m_buttons.append(button);
    updateGeometry();
}

// With kGap 6 and buttons 90, 80 and 70 wide at width 200, the first two fill 176; the third would
// need 252 and starts a second line at x = 130. If all are 30 high, the answer is 66.
int FiledPlanActionRow::arrange(int width, bool place) const
{
    width = std::max(1, width);
    // Lines of buttons, filled left to right in the order given.
    QList<QList<int>> lines;
    int used = 0;
    for (int i = 0; i < m_buttons.size(); ++i) {
        const int w = std::min(width, m_buttons[i]->sizeHint().width());
        if (lines.isEmpty() || used + kGap + w > width) {
            lines.append(QList<int>{i});
            used = w;
        } else {
            lines.last().append(i);
            used += kGap + w;
        }
    }
    int y = 0;
    for (const QList<int>& line : lines) {
        int lineWidth = 0;
        int lineHeight = 0;
        for (int i : line) {
            const QSize hint = m_buttons[i]->sizeHint();
            lineWidth += (lineWidth > 0 ? kGap : 0) + std::min(width, hint.width());
            lineHeight = std::max(lineHeight, hint.height());
        }
        if (place) {
            int x = width - lineWidth;
            for (int i : line) {
                const QSize hint = m_buttons[i]->sizeHint();
                const int w = std::min(width, hint.width());
                m_buttons[i]->setGeometry(x, y + (lineHeight - hint.height()) / 2, w, hint.height());
                x += w + kGap;
            }
        }
        y += lineHeight + kGap;
    }
    // Each line added a gap below itself, so the last one is taken off again.
    return lines.isEmpty() ? 0 : y - kGap;
}

// Repeats the line-breaking rule of arrange; change both together, or the count and the layout
// will differ.
int FiledPlanActionRow::lineCount(int width) const
{
    int lines = 0;
    int used = 0;
    for (QPushButton* button : m_buttons) {
        const int w = std::min(std::max(1, width), button->sizeHint().width());
        if (lines == 0 || used + kGap + w > width) {
            ++lines;
            used = w;
        } else {
            used += kGap + w;
        }
    }
    return lines;
}

int FiledPlanActionRow::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize FiledPlanActionRow::sizeHint() const
{
    int width = 0;
    for (QPushButton* button : m_buttons) {
        width += (width > 0 ? kGap : 0) + button->sizeHint().width();
    }
    return {width, arrange(width, false)};
}

QSize FiledPlanActionRow::minimumSizeHint() const
{
    // Narrow enough for any card (buttons wrap, and one wider than the row is cut to it), and at
    // least one line tall, should a container ever ask without a width.
    int height = 0;
    for (QPushButton* button : m_buttons) {
        height = std::max(height, button->sizeHint().height());
    }
    return {0, height};
}

void FiledPlanActionRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

} // namespace qm
