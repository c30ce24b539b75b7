#pragma once

#include <QFrame>

#include <functional>

namespace qm {

// A card of a list that acts on a click anywhere on it (or only on its tap area, when one is
// set, so the buttons and previews inside keep their own clicks).
class TapCard : public QFrame {
public:
    explicit TapCard(std::function<void()> onTap, QWidget* parent = nullptr);

    void setTapArea(QWidget* area) { m_tapArea = area; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTap;
    QWidget* m_tapArea = nullptr;
};

} // namespace qm
