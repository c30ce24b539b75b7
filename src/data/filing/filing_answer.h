#pragma once

#include "data/filing/filing_service.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

// Reads the flight service's answers: the JSON body, its messages and details as the pilot sees
// them, and the handle of a filed plan. Pure functions of the body, so they are fuzzed alone.
class FilingAnswer {
public:
    // The body as a JSON object, none when it is no JSON object.
    static std::optional<QJsonObject> objectOf(const QByteArray& body);
    // The same, an empty body being an empty object; anything else throws FilingException
    // "Filing response was malformed".
    static QJsonObject object(const QByteArray& body);
    // The readable "detail" of an error answer: violations unfolded, anything else as text.
    static std::optional<QString> readableDetail(const QJsonObject& body);
    // The texts of "returnMessage", non-texts as compact JSON.
    static QStringList messages(const QJsonObject& answer);
    // A key's value as text, none when absent or null.
    static std::optional<QString> keyText(const QJsonObject& answer, const QString& key);
    // The handle of a filing answer. Throws FilingException when the service rejected the plan
    // (with its messages) or the answer lacks the identifier or a stamp in range.
    static FilingHandle handle(const QJsonObject& answer);
};

} // namespace qm
