#pragma once

#include <QWidget>

#include <optional>

namespace qm {

// The cheapest 100LL and Jet-A prices of one airport, as small green chips side by side; empty
// when neither exists. Shown on airport search results.
class FuelPriceSummary : public QWidget {
    Q_OBJECT
public:
    FuelPriceSummary(std::optional<double> avgas100ll, std::optional<double> jetA, QWidget* parent = nullptr);

    bool isEmpty() const { return m_empty; }

private:
    bool m_empty;
};

} // namespace qm
