#include "presentation/map/overlay_opacity_slider.h"

#include "presentation/common/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

int sliderOpacityStep(double value)
{
    return static_cast<int>(std::lround(std::clamp(value, 0.1, 1.0) * 10));
}

} // namespace

OverlayOpacitySlider::OverlayOpacitySlider(double value, Callback onChanged, Callback onChangeEnd, bool liveChanges, QWidget* parent)
    : QWidget(parent), m_value(value), m_onChanged(std::move(onChanged)), m_onChangeEnd(std::move(onChangeEnd))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(28, 0, 4, 2);
    row->setSpacing(6);
    auto* icon = new QLabel(this);
    icon->setPixmap(MaterialIcons::icon(QStringLiteral("opacity"), QColor::fromRgba(0xFF94A3B8)).pixmap(14, 14));
    icon->setToolTip(QStringLiteral("Opacity"));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(1, 10);
    m_slider->setPageStep(1);
    m_slider->setValue(sliderOpacityStep(value));
    m_slider->setToolTip(QStringLiteral("Opacity"));
    m_slider->setStyleSheet(QStringLiteral("QSlider::groove:horizontal { height: 4px; background: #334155; border-radius: 2px; }"
                                           "QSlider::sub-page:horizontal { background: #3B82F6; border-radius: 2px; }"
                                           "QSlider::handle:horizontal { background: #E2E8F0; width: 12px; margin: -5px 0;"
                                           " border-radius: 6px; }"));
    row->addWidget(icon);
    row->addWidget(m_slider, 1);
    connect(m_slider, &QSlider::sliderPressed, this, [this] {
        m_dragged = m_slider->value() / 10.0;
        Q_EMIT dragStarted();
    });
    connect(m_slider, &QSlider::valueChanged, this, [this, liveChanges](int step) {
        const double v = step / 10.0;
        if (m_slider->isSliderDown()) {
            m_dragged = v;
            if (liveChanges && m_onChanged) {
                m_onChanged(v);
            }
            return;
        }
        // A click on the groove or a key press: a change and its end at once.
        m_value = v;
        if (m_onChanged) {
            m_onChanged(v);
        }
        if (m_onChangeEnd) {
            m_onChangeEnd(v);
        }
    });
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        const double v = m_dragged.value_or(m_slider->value() / 10.0);
        m_dragged.reset();
        m_value = v;
        if (m_onChanged) {
            m_onChanged(v);
        }
        if (m_onChangeEnd) {
            m_onChangeEnd(v);
        }
        Q_EMIT dragEnded();
    });
}

double OverlayOpacitySlider::shownValue() const
{
    return std::clamp(m_dragged.value_or(m_value), 0.1, 1.0);
}

} // namespace qm
