#pragma once

#include <QPushButton>
#include <QString>

namespace qm {

// The winds-source chip: as wide as its text, centred, and cut with an ellipsis when the row is narrow.
class NavLogWindsChip : public QPushButton {
public:
    explicit NavLogWindsChip(QWidget* parent);
    void setFullText(const QString& text);
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_full) + kChrome + 12, 24}; }
    QSize minimumSizeHint() const override { return {kChrome + 24, 24}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The icon, its gap and the padding around the text.
    static constexpr int kChrome = 44;
    void elide();
    QString m_full;
};

} // namespace qm
