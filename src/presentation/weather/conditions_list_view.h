#pragma once

#include "core/utils/clock.h"
#include "domain/weather/metar.h"
#include "presentation/weather/weather_display_units.h"

#include <QListView>

#include <functional>
#include <vector>

namespace qm {

class ConditionsListModel;

// The Conditions pane's list: the METAR cards painted by one delegate over a model (a list can
// hold thousands of stations), with the few advisory cards, section headers and the attribution
// as widgets in their own rows. A click, Enter or Space on a card opens it; the arrow keys move
// between cards; the wheel scrolls by pixels.
class ConditionsListView : public QListView {
    Q_OBJECT
public:
    // Around every row, as the pane's other lists have it.
    static constexpr int kSideMargin = 12;
    static constexpr int kTopMargin = 8;
    static constexpr int kRowGap = 10;
    static constexpr int kBottomMargin = 12;

    explicit ConditionsListView(const Clock& clock, QWidget* parent = nullptr);
    ~ConditionsListView() override;

    // Replaces the rows; the view takes the widgets.
    void setContent(std::vector<QWidget*> leading, std::vector<Metar> metars, WeatherDisplayUnits units, std::vector<QWidget*> trailing);
    void setOnOpen(std::function<void(const Metar&)> onOpen) { m_onOpen = std::move(onOpen); }

    ConditionsListModel& conditions() const { return *m_model; }
    const WeatherDisplayUnits& units() const { return m_units; }
    const Clock& clock() const { return m_clock; }
    // The METAR card drawn at a point of the viewport, or nullptr.
    const Metar* metarAt(const QPoint& viewportPoint) const;
    // The rectangle (in viewport coordinates) of the n-th METAR's card.
    QRect metarCardRect(int metarIndex) const;
    // Whether the keyboard's place is outlined (after keys, not after clicks).
    bool showsKeyboardFocus() const { return m_keyboardFocus && hasFocus(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void open(const QModelIndex& index);

    const Clock& m_clock;
    ConditionsListModel* m_model = nullptr;
    WeatherDisplayUnits m_units;
    std::function<void(const Metar&)> m_onOpen;
    bool m_keyboardFocus = false;
};

} // namespace qm
