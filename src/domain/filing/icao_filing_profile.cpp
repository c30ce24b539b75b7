#include "domain/filing/icao_filing_profile.h"

#include "domain/common/lenient_json.h"

namespace qm {
namespace {

// A text field: absent gives the default, present but not text fails the whole profile.
QString icaoProfileText(const QJsonObject& map, const QString& key, const QString& fallback = QString())
{
    if (!map.contains(key) || map.value(key).isNull()) {
        return fallback;
    }
    const QJsonValue value = map.value(key);
    if (!value.isString()) {
        throw JsonFormatError(QStringLiteral("IcaoFilingProfile: \"%1\" is not text").arg(key));
    }
    return value.toString();
}

} // namespace

QJsonObject IcaoFilingProfile::toMap() const
{
    return QJsonObject{
        {QStringLiteral("typeDesignator"), typeDesignator},
        {QStringLiteral("wake"), storedText(wake)},
        {QStringLiteral("equipment"), equipment},
        {QStringLiteral("surveillance"), surveillance},
        {QStringLiteral("pbn"), pbn},
        {QStringLiteral("modeSHex"), modeSHex},
        {QStringLiteral("selcal"), selcal},
        {QStringLiteral("colorMarkings"), colorMarkings},
        {QStringLiteral("emergencyRadios"), emergencyRadios},
        {QStringLiteral("survivalEquipment"), survivalEquipment},
        {QStringLiteral("lifeJackets"), lifeJackets},
        {QStringLiteral("homeBase"), homeBase},
        {QStringLiteral("homeBasePhone"), homeBasePhone},
    };
}

IcaoFilingProfile IcaoFilingProfile::fromMap(const QJsonObject& map)
{
    IcaoFilingProfile profile;
    profile.typeDesignator = icaoProfileText(map, QStringLiteral("typeDesignator"));
    const QJsonValue wake = map.value(QStringLiteral("wake"));
    profile.wake = wake.isString() ? enumFromStored<WakeCategory>(wake.toString()).value_or(WakeCategory::light) : WakeCategory::light;
    profile.equipment = icaoProfileText(map, QStringLiteral("equipment"), QStringLiteral("S"));
    profile.surveillance = icaoProfileText(map, QStringLiteral("surveillance"), QStringLiteral("N"));
    profile.pbn = icaoProfileText(map, QStringLiteral("pbn"));
    profile.modeSHex = icaoProfileText(map, QStringLiteral("modeSHex"));
    profile.selcal = icaoProfileText(map, QStringLiteral("selcal"));
    profile.colorMarkings = icaoProfileText(map, QStringLiteral("colorMarkings"));
    profile.emergencyRadios = icaoProfileText(map, QStringLiteral("emergencyRadios"));
    profile.survivalEquipment = icaoProfileText(map, QStringLiteral("survivalEquipment"));
    profile.lifeJackets = icaoProfileText(map, QStringLiteral("lifeJackets"));
    profile.homeBase = icaoProfileText(map, QStringLiteral("homeBase"));
    profile.homeBasePhone = icaoProfileText(map, QStringLiteral("homeBasePhone"));
    return profile;
}

IcaoFilingProfile IcaoFilingProfile::copyWith(const QString& newHomeBase, const QString& newHomeBasePhone) const
{
    IcaoFilingProfile copy = *this;
    copy.homeBase = newHomeBase;
    copy.homeBasePhone = newHomeBasePhone;
    return copy;
}

} // namespace qm
