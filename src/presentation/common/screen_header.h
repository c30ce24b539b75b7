#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace qm {

// The title bar of a routed screen: an optional leading button (back or close), the title, and
// trailing actions added left to right.
class ScreenHeader : public QWidget {
    Q_OBJECT
public:
    explicit ScreenHeader(const QString& title, QWidget* parent = nullptr);

    // A leading icon button with its tooltip and key.
    QToolButton* setLeading(const QString& iconName, const QString& toolTip, const QString& key);
    // An icon button at the right end.
    QToolButton* addAction(const QString& iconName, const QString& toolTip, const QString& key);
    // Any widget at the right end.
    void addWidget(QWidget* widget);
    void setTitle(const QString& title);
    QLabel* titleLabel() const { return m_title; }

    static QToolButton* iconButton(const QString& iconName, const QString& toolTip, const QString& key, QWidget* parent,
                                   int pixelSize = 22);

private:
    QHBoxLayout* m_row;
    QLabel* m_title;
    QToolButton* m_leading = nullptr;
};

} // namespace qm
