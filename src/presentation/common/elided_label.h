#pragma once

#include <QLabel>

namespace qm {

// A one-line label that shortens its text with an ellipsis to the width it is given instead of
// growing its row or being cut; the whole text is its tooltip.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr);

    QString fullText() const { return m_full; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_full;
};

} // namespace qm
