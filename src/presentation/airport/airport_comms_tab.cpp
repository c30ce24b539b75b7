/*
 * Fills one card in the constructor, so changed data needs a new widget. CTAF and UNICOM come from
 * the airport; the frequency list is sorted into buckets by category() and written in a fixed
 * order, with label() and subtitle() supplying the row texts. A running row count decides both on
 * headings and on the "no data" text.
 */
#include "presentation/airport/airport_comms_tab.h"

#include "presentation/airport/airport_info_card.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qm {

// Each name returned here must also stand in the constructor's order list, which is searched for
// it without a check.
QString AirportCommsTab::category(FrequencyType type)
{
    switch (type) {
    case FrequencyType::atis:
    case FrequencyType::awos:
    case FrequencyType::asos:
        return QStringLiteral("Weather");
    case FrequencyType::tower:
        return QStringLiteral("Tower");
    case FrequencyType::ground:
        return QStringLiteral("Ground");
    case FrequencyType::clearance:
    case FrequencyType::pretaxi:
        return QStringLiteral("Clearance");
    case FrequencyType::approach:
        return QStringLiteral("Approach");
    case FrequencyType::departure:
        return QStringLiteral("Departure");
    case FrequencyType::center:
        return QStringLiteral("Center");
    default:
        break;
    }
    return QStringLiteral("Other");
}

QString AirportCommsTab::label(const Frequency& f)
{
    return f.typeAbbreviation();
}

QString AirportCommsTab::subtitle(const Frequency& f)
{
    const QString sector = f.sectorization.value_or(QString());
    const QString name = f.name.value_or(QString());
    if (!sector.isEmpty()) {
        return !name.isEmpty() && name != sector ? sector + QStringLiteral(" — ") + name : sector;
    }
    return name;
}

AirportCommsTab::AirportCommsTab(const Airport& airport, const QList<Frequency>& frequencies, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("airport_comms_tab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    auto* card = new AirportInfoCard(QStringLiteral("airport_comms"), QStringLiteral("COMMUNICATIONS"));
    int rows = 0;
    const QString ctaf = airport.ctaf.value_or(QString());
    const QString unicom = airport.unicom.value_or(QString());
    // The frequency a pilot calls first stands out: the tower where one operates, else the CTAF.
    const bool towered = airport.hasControlTower;
    if (!ctaf.isEmpty()) {
        card->addRow(QStringLiteral("CTAF"), ctaf, !towered);
        ++rows;
    }
    if (!unicom.isEmpty() && unicom != ctaf) {
        card->addRow(QStringLiteral("UNICOM"), unicom);
        ++rows;
    }
    static const QStringList order = {QStringLiteral("Weather"),  QStringLiteral("Tower"),     QStringLiteral("Ground"),
                                      QStringLiteral("Clearance"), QStringLiteral("Approach"), QStringLiteral("Departure"),
                                      QStringLiteral("Center"),   QStringLiteral("Other")};
    // One empty bucket per entry of order, so the same index fits both lists. Within a bucket the
    // frequencies keep their incoming order.
    QList<QList<Frequency>> groups(order.size());
    for (const Frequency& f : frequencies) {
        // indexOf() gives -1 for a name missing from order, which is no valid index, so a new
        // category needs an entry there as well.
        groups[order.indexOf(category(f.type))].append(f);
    }
    // CTAF and UNICOM are not counted as groups: a CTAF with only Tower frequencies below gives 1,
    // hence no heading.
    const auto present = std::count_if(groups.begin(), groups.end(), [](const QList<Frequency>& g) { return !g.isEmpty(); });
    for (int i = 0; i < order.size(); ++i) {
        if (groups[i].isEmpty()) {
            continue;
        }
        // With Weather and Tower present but no CTAF or UNICOM, Weather starts the card without a
        // heading and Tower gets "TOWER".
        if (rows > 0 && present > 1) {
            card->addHeading(order[i].toUpper());
        }
        for (const Frequency& f : groups[i]) {
            // Three fixed decimals keep the rows uniform: 118.3 shows as "118.300".
            card->addRow(label(f), QString::number(f.frequency, 'f', 3), subtitle(f), towered && f.type == FrequencyType::tower);
            ++rows;
        }
    }
    // Rows are counted, not frequencies, so an airport with just a CTAF is not reported as empty.
    if (rows == 0) {
        auto* none = new QLabel(QStringLiteral("No frequency data available"));
        none->setObjectName(QStringLiteral("airport_comms_none"));
        none->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 13px; border: none;"));
        card->addWidget(none);
    }
    column->addWidget(card);
    column->addStretch(1);
}

} // namespace qm
