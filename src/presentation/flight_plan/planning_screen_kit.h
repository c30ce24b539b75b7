#pragma once

#include "domain/flight_plan/flight_plan_status.h"

#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace qm {

// What the planning, flight-plan list and flight-plan edit screens share: the status chips, the
// section headers, the cards, the filled and floating buttons.
class PlanningScreenKit {
public:
    static constexpr QRgb green = 0xFF4ADE80;
    static constexpr QRgb amber = 0xFFFBBF24;
    static constexpr QRgb slate = 0xFF94A3B8;
    static constexpr QRgb activeOutline = 0xFF22C55E;

    // Text and badge colours of a plan's status.
    static QRgb statusTextColour(FlightPlanStatus status);
    static QRgb statusBadgeColour(FlightPlanStatus status);
    // The status's label in bold on its badge colour at half opacity.
    static QLabel* statusChip(FlightPlanStatus status, int pixelSize, QWidget* parent = nullptr);
    // "ACTIVE" after a 16 px icon, bold 12 px, letter-spaced, in the colour; with an optional
    // count pill.
    static QWidget* sectionHeader(const QString& icon, const QString& word, QRgb colour, int iconSize, int count = -1,
                                  QWidget* parent = nullptr);
    static QLabel* label(const QString& text, QRgb colour, int pixelSize, int weight = QFont::Normal, QWidget* parent = nullptr);
    static QLabel* glyph(const QString& icon, int pixelSize, QRgb colour, QWidget* parent = nullptr);
    // A filled button with an icon.
    static QPushButton* filledButton(const QString& icon, const QString& text, const QString& key, QRgb background = 0xFF2563EB,
                                     QWidget* parent = nullptr);
    // The round-ended floating button of compact windows.
    static QPushButton* floatingButton(const QString& icon, const QString& text, const QString& key, QWidget* parent);
    // Keeps a floating button 16 from the bottom-right corner of its parent.
    static void placeFloating(QWidget* button);
    static QToolButton* iconButton(const QString& icon, const QString& tooltip, const QString& key, QWidget* parent = nullptr);
    // A monospaced font.
    static QFont mono(int pixelSize, int weight = QFont::Normal);
};

// A card that runs its action when clicked anywhere outside its own buttons.
class PlanningCard : public QFrame {
    Q_OBJECT
public:
    PlanningCard(bool outlined, std::function<void()> onTap, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_onTap;
};

} // namespace qm
