#pragma once

#include "domain/common/enum_names.h"

#include <QColor>
#include <QLabel>

namespace qm {

enum class FlightCategoryBadgeSize { small, medium, large };

template <>
struct EnumNames<FlightCategoryBadgeSize> {
    static constexpr std::string_view type = "FlightCategoryBadgeSize";
    static constexpr std::array<std::string_view, 3> members = {"small", "medium", "large"};
};

// The coloured tag naming a flight category: the upper-cased text in a bold monospaced face in
// the category colour, on that colour at 15 % inside a 1-px frame of it. Any text other than
// VFR, MVFR, IFR or LIFR (any case) is slate grey.
class FlightCategoryBadge : public QLabel {
    Q_OBJECT
public:
    FlightCategoryBadge(const QString& category, FlightCategoryBadgeSize size, QWidget* parent = nullptr);

    // The category colour of the text (whole-text match after upper-casing).
    static QColor categoryColor(const QString& category);
    QColor color() const { return m_color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Painted rather than styled: lists of hundreds of cards carry one each.
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    int m_padX = 8;
    int m_padY = 4;
};

} // namespace qm
