/*
 * Converts JSON objects to the compact text kept in rows and back, and builds the parameter marks
 * for SQL statements.
 */
#include "data/sync/user_data_rows.h"

#include "domain/common/lenient_json.h"

#include <QJsonDocument>
#include <QStringList>

namespace qm::user_data_rows {

QString jsonText(const QJsonObject& object) { return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)); }

QJsonObject parseObject(const QString& text, const QString& what)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Valid JSON with another top level, such as [1], parses without an error, so isObject() has
    // to reject it separately.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw JsonFormatError(QStringLiteral("%1 is not a JSON object").arg(what));
    }
    return document.object();
}

QString placeholders(int n)
{
    QStringList marks;
    for (int i = 0; i < n; ++i) {
        marks.append(QStringLiteral("?"));
    }
    return marks.join(QStringLiteral(", "));
}

} // namespace qm::user_data_rows
