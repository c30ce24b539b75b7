#pragma once

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace qm {

// The bar at the top of a routed screen: an optional back arrow (popOrGo with a fallback), the
// title, and icon actions on the right, each with a tooltip.
class ScreenAppBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    // Without a fallback there is no back arrow (a tab's root page).
    ScreenAppBar(const QString& title, std::optional<QString> backFallback, QWidget* parent = nullptr);

    QToolButton* addAction(const QString& iconName, const QString& tooltip, const QString& objectName);
    QLabel* titleLabel() const { return m_title; }
    QToolButton* backButton() const { return m_back; }

private:
    QHBoxLayout* m_row;
    QLabel* m_title;
    QToolButton* m_back = nullptr;
};

} // namespace qm
