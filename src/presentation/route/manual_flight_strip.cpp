/*
 * Mirrors the flight detector's state in a single button and sends clicks back to it as events. A
 * state change runs follow(), which compares the few values on display with those shown last and
 * touches the widgets only when one differs. A click never alters the button itself: it adds an
 * event, and the new look arrives through the next state change.
 */
#include "presentation/route/manual_flight_strip.h"

#include "presentation/common/material_icons.h"
#include "presentation/flight_detection/flight_detector_bloc.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

ManualFlightStrip::ManualFlightStrip(FlightDetectorBloc* detector, QWidget* parent) : QWidget(parent), m_detector(detector)
{
    setObjectName(QStringLiteral("manual_flight_strip"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 0);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("manual_flight_button"));
    m_button->setFixedHeight(34);
    m_button->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] {
        // The detector is held by a QPointer and may be gone while the strip still stands.
        if (!m_detector) {
            return;
        }
        // The choice is made from the state at the moment of the click, not from what was last
        // painted.
        if (m_detector->state().isRecording()) {
            m_detector->add(EndManualFlight{});
        } else {
            m_detector->add(StartManualFlight{});
        }
    });
    if (m_detector) {
        connect(m_detector, &BlocBase::stateChanged, this, &ManualFlightStrip::follow);
    }
    // Gives the button its first look; it must come after m_button is created.
    follow();
}

void ManualFlightStrip::follow()
{
    const bool manual = m_detector && m_detector->state().isManualMode;
    const bool inFlight = m_detector && m_detector->state().isRecording();
    const std::optional<QDateTime> start = m_detector ? m_detector->state().currentFlightDepartureTime : std::nullopt;
    // The first run has to pass even if nothing differs: with manual mode off the values equal the
    // members' defaults, and the strip would never be hidden. The start time counts only in
    // flight, because the ground text does not show it.
    if (!m_first && manual == m_shownManual && inFlight == m_shownInFlight && (!inFlight || start == m_shownStart)) {
        return;
    }
    m_first = false;
    m_shownManual = manual;
    m_shownInFlight = inFlight;
    m_shownStart = start;
    ++m_rebuilds;
    setVisible(manual);
    if (inFlight) {
        QString text = QStringLiteral("End Flight");
        if (start) {
            text += QStringLiteral(" · started ") + start->toLocalTime().toString(QStringLiteral("HH:mm"));
        }
        m_button->setText(text);
        m_button->setIcon(MaterialIcons::icon(QStringLiteral("stop"), QColor(0xF8, 0x71, 0x71)));
        m_button->setStyleSheet(QStringLiteral("QPushButton { color: #F87171; border: 1px solid rgba(248,113,113,110);"
                                               " border-radius: 8px; background: transparent; font-weight: 600; }"));
    } else {
        m_button->setText(QStringLiteral("Start Flight"));
        m_button->setIcon(MaterialIcons::icon(QStringLiteral("play_arrow"), QColor(0x4A, 0xDE, 0x80)));
        m_button->setStyleSheet(QStringLiteral("QPushButton { color: #4ADE80; border: 1px solid rgba(74,222,128,110);"
                                               " border-radius: 8px; background: transparent; font-weight: 600; }"));
    }
}

} // namespace qm
