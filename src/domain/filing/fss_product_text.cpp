#include "domain/filing/fss_product_text.h"

#include "domain/filing/fss_briefing.h"

#include <QJsonDocument>
#include <QLocale>

#include <cmath>

namespace qm {

std::optional<QString> FssProductText::of(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) {
            return QString::number(static_cast<qint64>(d));
        }
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

std::optional<QString> FssProductText::pair(const QJsonValue& value)
{
    if (value.isString()) {
        return FssBriefing::clean(value.toString());
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (const char* key : {"plainText", "encodedText"}) {
            const QJsonValue member = object.value(QLatin1String(key));
            if (member.isString() && !member.toString().trimmed().isEmpty()) {
                return FssBriefing::clean(member.toString());
            }
        }
    }
    return std::nullopt;
}

QString FssProductText::leadLine(const QString& text)
{
    const qsizetype cut = text.indexOf(QLatin1Char('\n'));
    QString line = (cut < 0 ? text : text.left(cut)).trimmed();
    if (line.size() > 140) {
        line = line.left(140) + QStringLiteral("…");
    }
    return line;
}

QJsonArray FssProductText::list(const QJsonObject& object, const QString& name)
{
    const QJsonValue value = object.value(name);
    return value.isArray() ? value.toArray() : QJsonArray();
}

} // namespace qm
