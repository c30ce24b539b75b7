#pragma once

#include <QToolButton>

namespace qm {

// The ink pad's title, which opens the rename sheet. It takes the room the header's actions leave
// and shortens the name with "…" when that is too narrow (a compact window), instead of being
// clipped; the whole name is in the tooltip.
class PadTitleButton : public QToolButton {
    Q_OBJECT
public:
    explicit PadTitleButton(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_fullText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString m_fullText;
};

} // namespace qm
