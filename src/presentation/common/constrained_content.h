#pragma once

#include <QWidget>

namespace qm {

// Keeps the body of list and form screens to a readable width: on compact windows the child
// takes the full width; otherwise it is centred and at most maxWidth (800) wide.
class ConstrainedContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultMaxWidth = 800;

    explicit ConstrainedContent(QWidget* child, QWidget* parent = nullptr, int maxWidth = defaultMaxWidth);
    QWidget* child() const { return m_child; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The child's height at the width it gets: a scroll area around this widget (which asks
    // only for the minimum size otherwise) gives wrapped texts their lines at every width
    // instead of squeezing the rows below their own height.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();
    int childWidth(int width) const;

    QWidget* m_child;
    int m_maxWidth;
};

} // namespace qm
