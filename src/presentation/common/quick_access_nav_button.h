#pragma once

#include "presentation/common/quick_access_tool.h"

#include <QAbstractButton>

namespace qm {

// One item of the main navigation drawn as icon over label: the accent colour on a tinted
// rounded background when selected, the muted grey otherwise. Pinned tools use it with their
// tool ("quick-access-<id>", the label as tooltip); the scaffold's tab items share its look.
class QuickAccessNavButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        int iconSize = 20;
        int labelSize = 9;
        int horizontalPadding = 8;
    };

    QuickAccessNavButton(const QuickAccessTool& tool, bool selected, QWidget* parent = nullptr);
    // A plain navigation item (the scaffold's tabs).
    QuickAccessNavButton(QString iconName, const QString& label, Look look, QWidget* parent = nullptr);

    const QuickAccessTool& tool() const { return m_tool; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QuickAccessTool m_tool;
    QString m_iconName;
    Look m_look;
    bool m_selected = false;
};

} // namespace qm
