#include "presentation/airport/airport_services_tab.h"

#include "presentation/airport/airport_info_card.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/fbo/fbo_info_card.h"

#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace qm {
namespace {

bool servicesTextPresent(const std::optional<QString>& text)
{
    return text && !text->trimmed().isEmpty();
}

} // namespace

QStringList AirportServicesTab::fuelCodes(const QString& fuelTypes)
{
    QStringList codes;
    for (const QString& piece : fuelTypes.split(QLatin1Char(','))) {
        const QString code = piece.trimmed();
        if (!code.isEmpty()) {
            codes << code;
        }
    }
    return codes;
}

QString AirportServicesTab::fuelLabel(const QString& code)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("100LL"), QStringLiteral("100LL (Avgas)")}, {QStringLiteral("JET-A"), QStringLiteral("Jet-A")},
        {QStringLiteral("JET-A+"), QStringLiteral("Jet-A+")},       {QStringLiteral("JET-A1"), QStringLiteral("Jet-A1")},
        {QStringLiteral("JET-A1+"), QStringLiteral("Jet-A1+")},     {QStringLiteral("JET-B"), QStringLiteral("Jet-B")},
        {QStringLiteral("MOGAS"), QStringLiteral("MoGas (Auto Fuel)")}, {QStringLiteral("100"), QStringLiteral("100 (Avgas)")},
        {QStringLiteral("115"), QStringLiteral("115 (Avgas)")},     {QStringLiteral("80"), QStringLiteral("80 (Avgas)")},
        {QStringLiteral("UL91"), QStringLiteral("UL91 (Unleaded)")}, {QStringLiteral("UL94"), QStringLiteral("UL94 (Unleaded)")},
        {QStringLiteral("AVGAS"), QStringLiteral("Avgas")},         {QStringLiteral("SS"), QStringLiteral("Swift Fuel")},
        {QStringLiteral("SAF"), QStringLiteral("Sustainable Aviation Fuel")},
    };
    return labels.value(code.toUpper(), code);
}

bool AirportServicesTab::hasNothing(const Airport& a, const std::vector<Fbo>& fbos, bool fbosLoading)
{
    return fbos.empty() && !fbosLoading && !servicesTextPresent(a.fuelTypes) && !servicesTextPresent(a.airframeRepair) &&
           !servicesTextPresent(a.powerplantRepair) && !servicesTextPresent(a.bottledOxygen) && !servicesTextPresent(a.bulkOxygen) &&
           !servicesTextPresent(a.transientStorage) && !servicesTextPresent(a.otherServices) && !a.hasLandingFee &&
           !a.isInternationalEntry && !a.hasCustomsRights && !a.basedSingleEngine;
}

AirportServicesTab::AirportServicesTab(const Airport& a, const std::vector<Fbo>& fbos, bool fbosLoading, UrlLauncher* launcher,
                                       const QDateTime& now, ReportAction onReport, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("airport_services_tab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    if (hasNothing(a, fbos, fbosLoading)) {
        auto* none = new QLabel(QStringLiteral("No services data available"));
        none->setObjectName(QStringLiteral("airport_services_none"));
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 13px;"));
        column->addWidget(none);
        column->addStretch(1);
        return;
    }
    if (fbosLoading) {
        auto* ring = new CircularProgressIndicator(QColor::fromRgba(0xFF60A5FA));
        ring->setObjectName(QStringLiteral("airport_fbos_loading"));
        column->addWidget(ring, 0, Qt::AlignHCenter);
    }
    if (launcher) {
        for (const Fbo& fbo : fbos) {
            auto* card = new FboInfoCard(fbo, [fbo, onReport](std::optional<FuelPrice> price) {
                if (onReport) {
                    onReport(fbo, std::move(price));
                }
            }, *launcher, now);
            // Never squeezed below what its price table needs; the page scrolls instead.
            card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
            column->addWidget(card);
        }
    }
    if (servicesTextPresent(a.fuelTypes)) {
        auto* fuel = new AirportInfoCard(QStringLiteral("airport_fuel"), QStringLiteral("FUEL"));
        for (const QString& code : fuelCodes(*a.fuelTypes)) {
            fuel->addRow(code, fuelLabel(code));
        }
        column->addWidget(fuel);
    }
    if (a.airframeRepair || a.powerplantRepair || a.bottledOxygen || a.bulkOxygen) {
        auto* repair = new AirportInfoCard(QStringLiteral("airport_repair"), QStringLiteral("SERVICES & REPAIR"));
        const auto add = [repair](const QString& label, const std::optional<QString>& text) {
            if (text) {
                repair->addRow(label, *text);
            }
        };
        add(QStringLiteral("Airframe Repair"), a.airframeRepair);
        add(QStringLiteral("Powerplant Repair"), a.powerplantRepair);
        add(QStringLiteral("Bottled Oxygen"), a.bottledOxygen);
        add(QStringLiteral("Bulk Oxygen"), a.bulkOxygen);
        column->addWidget(repair);
    }
    if (a.hasLandingFee || a.isInternationalEntry || a.hasCustomsRights || a.transientStorage || a.otherServices) {
        auto* facilities = new AirportInfoCard(QStringLiteral("airport_facilities"), QStringLiteral("FACILITIES"));
        if (a.hasLandingFee) {
            facilities->addRow(QStringLiteral("Landing Fee"), QStringLiteral("Yes"));
        }
        if (a.isInternationalEntry) {
            facilities->addRow(QStringLiteral("International Entry"), QStringLiteral("Yes"));
        }
        if (a.hasCustomsRights) {
            facilities->addRow(QStringLiteral("Customs Landing Rights"), QStringLiteral("Yes"));
        }
        if (a.transientStorage) {
            facilities->addRow(QStringLiteral("Transient Storage"), *a.transientStorage);
        }
        if (a.otherServices) {
            facilities->addRow(QStringLiteral("Other Services"), *a.otherServices);
        }
        column->addWidget(facilities);
    }
    const std::pair<const char*, std::optional<int>> based[] = {
        {"Single Engine", a.basedSingleEngine}, {"Multi Engine", a.basedMultiEngine}, {"Jet", a.basedJet},
        {"Helicopter", a.basedHelicopter},      {"Glider", a.basedGlider},            {"Military", a.basedMilitary},
        {"Ultralight", a.basedUltralight},
    };
    if (std::any_of(std::begin(based), std::end(based), [](const auto& b) { return b.second && *b.second >= 1; })) {
        auto* card = new AirportInfoCard(QStringLiteral("airport_based"), QStringLiteral("BASED AIRCRAFT"));
        int total = 0;
        for (const auto& [label, count] : based) {
            if (count && *count > 0) {
                card->addRow(QString::fromLatin1(label), QString::number(*count));
                total += *count;
            }
        }
        card->addDivider();
        card->addRow(QStringLiteral("Total"), QString::number(total), true);
        column->addWidget(card);
    }
    column->addStretch(1);
}

} // namespace qm
