#include "presentation/map/layer_toggle_row.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "presentation/common/material_icons.h"

namespace qm {
namespace {

// The panel's check box: a rounded square, blue with a white tick when on, slate when off.
class PanelCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(isChecked() ? 0xFF3B82F6 : 0xFF334155));
        painter.drawRoundedRect(box, 4, 4);
        if (isChecked()) {
            painter.setPen(Qt::white);
            painter.setFont(MaterialIcons::font(16));
            painter.drawText(box, Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("check")));
        }
    }
};

} // namespace

LayerToggleRow::LayerToggleRow(const QString& key, const QString& label, bool value, std::function<void(bool)> onChanged,
    QWidget* parent)
    : QWidget(parent), m_value(value), m_onChanged(std::move(onChanged))
{
    setObjectName(key);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(8);
    m_box = new PanelCheckBox(this);
    m_box->setChecked(value);
    m_box->setFixedSize(20, 20);
    connect(m_box, &QCheckBox::toggled, this, [this](bool on) {
        m_value = on;
        if (m_onChanged) {
            m_onChanged(on);
        }
    });
    auto* text = new QLabel(this);
    text->setStyleSheet(QStringLiteral("color: #E2E8F0; font-size: 13px;"));
    text->setText(text->fontMetrics().elidedText(label, Qt::ElideRight, 140));
    text->setToolTip(label);
    row->addWidget(m_box);
    row->addWidget(text, 1);
}

void LayerToggleRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // The check box's own toggled signal passes the new value on.
        m_box->setChecked(!m_value);
    }
}

} // namespace qm
