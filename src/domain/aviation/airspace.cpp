#include "domain/aviation/airspace.h"

#include "core/database/row.h"
#include "domain/common/geo_json_geometry.h"
#include "domain/common/json_writers.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace qm {

AirspaceClass airspaceClassFromString(const std::optional<QString>& text)
{
    if (!text) {
        return AirspaceClass::other;
    }
    const QString key = text->trimmed().toUpper();
    const auto isClass = [&key](const char* letter) {
        return key == QLatin1String(letter) || key.contains(QLatin1String("CLASS ") + QLatin1String(letter));
    };
    if (isClass("B")) {
        return AirspaceClass::classB;
    }
    if (isClass("C")) {
        return AirspaceClass::classC;
    }
    if (isClass("D")) {
        return AirspaceClass::classD;
    }
    if (isClass("E")) {
        return AirspaceClass::classE;
    }
    if (key == QLatin1String("ARTCC")) {
        return AirspaceClass::artcc;
    }
    if (key == QLatin1String("MOA")) {
        return AirspaceClass::moa;
    }
    if (key == QLatin1String("R") || key == QLatin1String("RESTRICTED")) {
        return AirspaceClass::restricted;
    }
    if (key == QLatin1String("P") || key == QLatin1String("PROHIBITED")) {
        return AirspaceClass::prohibited;
    }
    return AirspaceClass::other;
}

AltitudeReference altitudeReferenceFromString(const std::optional<QString>& text)
{
    if (!text) {
        return AltitudeReference::msl;
    }
    const QString key = text->trimmed().toUpper();
    if (key.contains(QLatin1String("AGL"))) {
        return AltitudeReference::agl;
    }
    if (key == QLatin1String("SFC") || key == QLatin1String("SURFACE")) {
        return AltitudeReference::sfc;
    }
    if (key == QLatin1String("UNL") || key == QLatin1String("UNLIMITED")) {
        return AltitudeReference::unlimited;
    }
    return AltitudeReference::msl;
}

Airspace Airspace::fromMap(const Row& row)
{
    const QString geometryColumn = QStringLiteral("geometry_json");
    std::optional<QJsonObject> geometry;
    if (const std::optional<QString> text = row.optText(geometryColumn)) {
        const QByteArray utf8 = text->toUtf8();
        if (const auto problem = GeoJsonGeometry::boundsProblem(utf8)) {
            throw RowTypeError(geometryColumn, QStringLiteral("Column 'geometry_json' is refused: %1").arg(*problem));
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
        if (error.error != QJsonParseError::NoError) {
            throw RowTypeError(geometryColumn, QStringLiteral("Column 'geometry_json' is not valid JSON: %1").arg(error.errorString()));
        }
        if (!document.isObject()) {
            throw RowTypeError(geometryColumn, QStringLiteral("Column 'geometry_json' is not a JSON object"));
        }
        geometry = document.object();
    }
    return Airspace{
        .id = row.text(QStringLiteral("id")),
        .name = row.optText(QStringLiteral("name")).value_or(QString()),
        .airspaceClass = airspaceClassFromString(row.optText(QStringLiteral("airspace_class"))),
        .lowerAltitudeFt = row.optInt(QStringLiteral("lower_altitude_ft")),
        .upperAltitudeFt = row.optInt(QStringLiteral("upper_altitude_ft")),
        .lowerAltitudeRef = altitudeReferenceFromString(row.optText(QStringLiteral("lower_altitude_ref"))),
        .upperAltitudeRef = altitudeReferenceFromString(row.optText(QStringLiteral("upper_altitude_ref"))),
        .controllingAgency = row.optText(QStringLiteral("controlling_agency")),
        .localType = row.optText(QStringLiteral("local_type")),
        .timesOfUse = row.optText(QStringLiteral("timesofuse")),
        .geometry = std::move(geometry),
    };
}

QJsonObject Airspace::toJson() const
{
    QJsonObject json;
    json.insert(QLatin1String("id"), id);
    json.insert(QLatin1String("name"), name);
    json.insert(QLatin1String("airspaceClass"), enumLabel(airspaceClass));
    json.insert(QLatin1String("lowerAltitudeFt"), jsonOrNull(lowerAltitudeFt));
    json.insert(QLatin1String("upperAltitudeFt"), jsonOrNull(upperAltitudeFt));
    json.insert(QLatin1String("lowerAltitudeRef"), enumLabel(lowerAltitudeRef));
    json.insert(QLatin1String("upperAltitudeRef"), enumLabel(upperAltitudeRef));
    json.insert(QLatin1String("controllingAgency"), jsonOrNull(controllingAgency));
    json.insert(QLatin1String("localType"), jsonOrNull(localType));
    json.insert(QLatin1String("timesOfUse"), jsonOrNull(timesOfUse));
    json.insert(QLatin1String("geometry"), jsonOrNull(geometry));
    return json;
}

QString Airspace::formatAltitude(int feet, AltitudeReference reference)
{
    if (feet > 17999) {
        // Flight levels round half away from zero: 18050 ft is FL181.
        return QStringLiteral("FL%1").arg(static_cast<long long>(std::lround(feet / 100.0)));
    }
    QString text = QString::number(feet) + QLatin1Char('\'');
    if (reference == AltitudeReference::agl) {
        text += QLatin1String(" AGL");
    }
    return text;
}

QString Airspace::lowerAltitudeString() const
{
    if (!lowerAltitudeFt || *lowerAltitudeFt == 0 || lowerAltitudeRef == AltitudeReference::sfc) {
        return QStringLiteral("SFC");
    }
    return formatAltitude(*lowerAltitudeFt, lowerAltitudeRef);
}

QString Airspace::upperAltitudeString() const
{
    if (!upperAltitudeFt || upperAltitudeRef == AltitudeReference::unlimited) {
        return QStringLiteral("UNL");
    }
    return formatAltitude(*upperAltitudeFt, upperAltitudeRef);
}

bool Airspace::isSua() const
{
    return airspaceClass == AirspaceClass::moa || airspaceClass == AirspaceClass::restricted
        || airspaceClass == AirspaceClass::prohibited;
}

} // namespace qm
