#pragma once

#include <QList>
#include <QWidget>

class QPushButton;

namespace qm {

// A plan card's action buttons, against the right edge. When the card is too narrow for them on
// one line they wrap onto more lines (each right-aligned) and the row grows taller, reporting its
// height for a width so the card and the list around it make room; a button wider than the whole
// row is cut to it. The sheet never clips a card sideways, on a 400 px window or a wide one.
class FiledPlanActionRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 6;

    explicit FiledPlanActionRow(QWidget* parent = nullptr);

    void addButton(QPushButton* button);
    const QList<QPushButton*>& buttons() const { return m_buttons; }
    // How many lines the buttons take at a width.
    int lineCount(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lays the buttons out at a width (placing them when asked) and answers the height.
    int arrange(int width, bool place) const;

    QList<QPushButton*> m_buttons;
};

} // namespace qm
