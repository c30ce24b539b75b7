#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace qm {

// A turning arc that says "working", in one colour, sized by its widget.
class CircularProgressIndicator : public QWidget {
    Q_OBJECT
public:
    explicit CircularProgressIndicator(QColor color, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(QColor color);
    void setStrokeWidth(qreal width);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    qreal m_strokeWidth = 2.5;
    int m_angle = 0;
    QVariantAnimation* m_turn;
};

} // namespace qm
