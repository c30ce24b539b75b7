#pragma once

#include <QWidget>

#include <vector>

namespace qm {

// One box of the info bar: a short label over its value.
struct InfoBarBox {
    bool active = true;
    QString label;
    QString value;
    bool operator==(const InfoBarBox&) const = default;
};

// The info-box settings' preview of the map's info bar: the boxes in order, labels over
// monospaced values between thin dividers, with the magenta border the bar has while a route is
// followed. It takes the same inputs as the map's NavigationInfoBar (boxes, navigation active,
// arrived) so that one can replace the other.
class InfoBoxPreviewBar : public QWidget {
    Q_OBJECT
public:
    explicit InfoBoxPreviewBar(QWidget* parent = nullptr);

    void setBoxes(std::vector<InfoBarBox> boxes, bool navigationActive, bool arrived);
    const std::vector<InfoBarBox>& boxes() const { return m_boxes; }
    bool navigationActive() const { return m_navigationActive; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<InfoBarBox> m_boxes;
    bool m_navigationActive = false;
    bool m_arrived = false;
};

} // namespace qm
