/*
 * The constructor builds the whole row once from the price's source and observation time, and
 * keeps the strings it used in m_chipText and m_ageText. Nothing updates the row later, so a
 * changed price or a later time needs a new widget.
 */
#include "presentation/fbo/price_provenance_chip.h"

#include "core/utils/relative_time.h"
#include "presentation/fbo/fbo_colors.h"

#include <QHBoxLayout>
#include <QLabel>

namespace qm {

// The one case answered false is an airnav price without observedAt, for which the constructor
// would add neither chip nor age.
bool PriceProvenanceChip::shows(const FuelPrice& price) { return price.source != FuelPriceSource::airnav || price.observedAt.has_value(); }

PriceProvenanceChip::PriceProvenanceChip(const FuelPrice& price, const QDateTime& now, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("price_provenance"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (price.source == FuelPriceSource::pendingLocal) {
        m_chipText = QStringLiteral("Pending");
        row->addWidget(FboColors::tintedChip(QStringLiteral("schedule"), m_chipText, FboColors::amber, QStringLiteral("price_provenance_chip")));
    } else if (price.source == FuelPriceSource::pilot) {
        m_chipText = QStringLiteral("Pilot");
        row->addWidget(FboColors::tintedChip(QStringLiteral("person"), m_chipText, FboColors::blue, QStringLiteral("price_provenance_chip")));
    }
    // A pending report's age is not shown: it is this pilot's own and just made.
    if (price.source != FuelPriceSource::pendingLocal && price.observedAt) {
        m_ageText = formatAge(price.observedAt, now);
        QLabel* age = FboColors::label(m_ageText, FboColors::grey, 11);
        age->setObjectName(QStringLiteral("price_provenance_age"));
        row->addWidget(age);
    }
    // Takes the spare width, so chip and age stay together at the left.
    row->addStretch(1);
}

} // namespace qm
