#include "backend/backend_args.h"

#include "backend/backend_registry.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace qm::services {
namespace {

QString validatorName(ArgType type)
{
    switch (type) {
    case ArgType::text: return QStringLiteral("v.string()");
    case ArgType::number: return QStringLiteral("v.number()");
    case ArgType::boolean: return QStringLiteral("v.boolean()");
    case ArgType::object: return QStringLiteral("v.object()");
    case ArgType::objectList: return QStringLiteral("v.array(v.object())");
    case ArgType::textList: return QStringLiteral("v.array(v.string())");
    }
    return {};
}

bool arrayOf(const QJsonValue& value, QJsonValue::Type element)
{
    if (!value.isArray()) {
        return false;
    }
    const QJsonArray items = value.toArray();
    return std::all_of(items.begin(), items.end(), [element](const QJsonValue& item) { return item.type() == element; });
}

bool matches(const QJsonValue& value, ArgType type)
{
    switch (type) {
    case ArgType::text: return value.isString();
    case ArgType::number: return value.isDouble();
    case ArgType::boolean: return value.isBool();
    case ArgType::object: return value.isObject();
    case ArgType::objectList: return arrayOf(value, QJsonValue::Object);
    case ArgType::textList: return arrayOf(value, QJsonValue::String);
    }
    return false;
}

QString shown(const QJsonValue& value)
{
    // The offending value in JSON, cut short: an argument can be megabytes.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    text = text.mid(1, text.size() - 2);
    if (text.size() > 80) {
        text = text.left(77) + "...";
    }
    return QString::fromUtf8(text);
}

} // namespace

void validateObject(const QJsonObject& object, const ArgSchema& schema, const QString& path)
{
    for (const ArgField& field : schema) {
        const auto it = object.constFind(field.name);
        if (it == object.constEnd()) {
            if (field.required) {
                throw ArgumentValidationError(QStringLiteral("Object is missing the required field `%1`. Path: %2")
                                                  .arg(field.name, path.isEmpty() ? QStringLiteral(".") : path));
            }
            continue;
        }
        if (!matches(it.value(), field.type)) {
            throw ArgumentValidationError(QStringLiteral("Value does not match validator. Path: %1.%2 Value: %3 Validator: %4")
                                              .arg(path, field.name, shown(it.value()), validatorName(field.type)));
        }
    }
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const bool known = std::any_of(schema.begin(), schema.end(), [&](const ArgField& field) { return field.name == it.key(); });
        if (!known) {
            throw ArgumentValidationError(QStringLiteral("Object contains extra field `%1` that is not in the validator. Path: %2")
                                              .arg(it.key(), path.isEmpty() ? QStringLiteral(".") : path));
        }
    }
}

void validateArgs(const QJsonObject& args, const ArgSchema& schema) { validateObject(args, schema, QString()); }

QJsonObject schemaFields(const QJsonObject& args, const ArgSchema& schema, std::initializer_list<const char*> leaveOut)
{
    QJsonObject fields;
    for (const ArgField& field : schema) {
        const bool skipped = std::any_of(leaveOut.begin(), leaveOut.end(), [&](const char* name) { return field.name == QLatin1StringView(name); });
        const auto it = args.constFind(field.name);
        if (!skipped && it != args.constEnd()) {
            fields.insert(field.name, it.value());
        }
    }
    return fields;
}

QString textArg(const QJsonObject& args, const char* name) { return args.value(QLatin1StringView(name)).toString(); }

std::optional<QString> optTextArg(const QJsonObject& args, const char* name)
{
    const QJsonValue value = args.value(QLatin1StringView(name));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace qm::services
