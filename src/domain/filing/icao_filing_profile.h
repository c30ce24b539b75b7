#pragma once

#include "domain/filing/wake_category.h"

#include <QJsonObject>
#include <QString>

namespace qm {

// The ICAO description of one aircraft for flight-plan filing, kept on the device per tail
// number. Every field but the wake category is free text as the pilot typed it.
struct IcaoFilingProfile {
    QString typeDesignator;
    WakeCategory wake = WakeCategory::light;
    QString equipment = QStringLiteral("S");
    QString surveillance = QStringLiteral("N");
    QString pbn;
    QString modeSHex;
    QString selcal;
    QString colorMarkings;
    QString emergencyRadios;
    QString survivalEquipment;
    QString lifeJackets;
    QString homeBase;
    QString homeBasePhone;

    // All thirteen keys; "wake" holds the category's code.
    QJsonObject toMap() const;
    // A missing key takes its default; a present key whose value is not text throws
    // JsonFormatError. An unknown or non-text wake code reads as light.
    static IcaoFilingProfile fromMap(const QJsonObject& map);

    // A copy with the two home-base fields replaced and everything else kept.
    IcaoFilingProfile copyWith(const QString& homeBase, const QString& homeBasePhone) const;

    bool operator==(const IcaoFilingProfile&) const = default;
};

} // namespace qm
