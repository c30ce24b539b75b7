#pragma once

#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace qm {

// A titled section the pilot opens and closes; the initial state only sets how it first shows.
class CollapsibleSection : public QWidget {
    Q_OBJECT
public:
    CollapsibleSection(const QString& title, bool expanded, QWidget* parent = nullptr);

    QVBoxLayout* contentLayout() const { return m_contentLayout; }
    QWidget* content() const { return m_content; }
    QToolButton* header() const { return m_header; }
    bool isExpanded() const;
    void setExpanded(bool expanded);

private:
    QToolButton* m_header;
    QWidget* m_content;
    QVBoxLayout* m_contentLayout;
};

} // namespace qm
