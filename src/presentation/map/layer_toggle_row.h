#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;

namespace qm {

// A switch row of the layers panel: a 20 x 20 check box (blue when on) and the label. A click
// anywhere on the row calls onChanged with the opposite value.
class LayerToggleRow : public QWidget {
    Q_OBJECT
public:
    LayerToggleRow(const QString& key, const QString& label, bool value, std::function<void(bool)> onChanged,
        QWidget* parent = nullptr);

    bool value() const { return m_value; }
    QCheckBox* checkBox() const { return m_box; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_value;
    std::function<void(bool)> m_onChanged;
    QCheckBox* m_box = nullptr;
};

} // namespace qm
