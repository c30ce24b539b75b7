/*
 * Lays out a row of small price chips, one for each of the two fuels that has a price. The
 * constructor does all the work from its two optional values, and the widget has no way here to
 * change them later.
 */
#include "presentation/fbo/fuel_price_summary.h"

#include "presentation/common/app_theme.h"

#include "presentation/fbo/fbo_colors.h"

#include <QHBoxLayout>
#include <QLabel>

namespace qm {
namespace {

// `_PriceChip`: the fuel's name in small grey text and its price in green figures, on a green tint.
QWidget* fuelSummaryChip(const QString& label, double price, const QString& key)
{
    auto* chip = new QFrame;
    chip->setObjectName(key);
    chip->setAttribute(Qt::WA_StyledBackground);
    // The selector uses the object name set above, which keeps the tint off the labels inside:
    // QLabel is itself a QFrame, so a plain "QFrame" rule would match them too.
    chip->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 4px; }").arg(key, AppTheme::rgba(FboColors::green, 0.12)));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(4);
    QLabel* name = FboColors::label(label, FboColors::grey, 10, 500);
    QLabel* value = FboColors::label(QStringLiteral("$") + QString::number(price, 'f', 2), FboColors::green, 12);
    value->setFont(FboColors::priceFont(12));
    value->setObjectName(key + QStringLiteral("_price"));
    row->addWidget(name);
    row->addWidget(value);
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

} // namespace

FuelPriceSummary::FuelPriceSummary(std::optional<double> avgas100ll, std::optional<double> jetA, QWidget* parent)
    : QWidget(parent), m_empty(!avgas100ll && !jetA)
{
    setObjectName(QStringLiteral("fuel_price_summary"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (avgas100ll) {
        row->addWidget(fuelSummaryChip(QStringLiteral("100LL"), *avgas100ll, QStringLiteral("fuel_price_summary_100ll")));
    }
    if (jetA) {
        row->addWidget(fuelSummaryChip(QStringLiteral("Jet-A"), *jetA, QStringLiteral("fuel_price_summary_jet_a")));
    }
    // Takes up the spare width, so the chips stay together at the left.
    row->addStretch(1);
    // With neither price the row would be blank, so it is given no height.
    if (m_empty) {
        setFixedHeight(0);
    }
}

} // namespace qm
