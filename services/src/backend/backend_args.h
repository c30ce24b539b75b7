#pragma once

#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>

#include <initializer_list>
#include <optional>
#include <vector>

namespace qm::services {

// The kind of value an argument must hold; objectList is an array whose elements are all objects.
enum class ArgType { text, number, boolean, object, objectList, textList };

struct ArgField {
    QLatin1StringView name;
    ArgType type;
    bool required = true;
};

using ArgSchema = std::vector<ArgField>;

inline ArgField required(const char* name, ArgType type) { return {QLatin1StringView(name), type, true}; }
inline ArgField optional(const char* name, ArgType type) { return {QLatin1StringView(name), type, false}; }

// Checks the arguments the way the hosted backend's validators do: every required key present,
// every key of the schema's kind (null is no value of any kind), and no key the schema lacks.
// Throws ArgumentValidationError naming the first offence.
void validateArgs(const QJsonObject& args, const ArgSchema& schema);
// Validates one object nested in the arguments (an element of a batch), its path for messages.
void validateObject(const QJsonObject& object, const ArgSchema& schema, const QString& path);

// The arguments' keys of the schema, except those named in `leaveOut`: the record's fields.
QJsonObject schemaFields(const QJsonObject& args, const ArgSchema& schema, std::initializer_list<const char*> leaveOut = {});

// Readers for arguments already validated.
QString textArg(const QJsonObject& args, const char* name);
std::optional<QString> optTextArg(const QJsonObject& args, const char* name);

} // namespace qm::services
