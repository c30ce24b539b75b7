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

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();

    QWidget* m_child;
    int m_maxWidth;
};

} // namespace qm
