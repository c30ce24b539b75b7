/*
 * Reads checked values from one database row: integers narrowed to int, ISO-8601 times and JSON
 * arrays held as text. The readers fetch through m_row, test the result and pass a violation to
 * fail, which throws. The required and optional forms share one path, and jsonTexts goes through
 * jsonArray, so a check changed in one place affects both. m_row is a reference, so the Row must
 * outlive the reader's use.
 */
#include "domain/common/row_fields.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <limits>

namespace qm {

std::optional<int> RowFields::optInt(const QString& column) const
{
    const std::optional<qint64> value = m_row.optInteger(column);
    if (!value) {
        return std::nullopt;
    }
    // 2147483647 passes and 2147483648 fails. fail does not return, so the cast below only sees
    // values that fit.
    if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        fail(column, QStringLiteral("%1 is out of range").arg(*value));
    }
    return static_cast<int>(*value);
}

int RowFields::requiredInt(const QString& column) const
{
    // The required reader fails a null, absent or mistyped column; the narrowing check follows.
    m_row.integer(column);
    return *optInt(column);
}

QDateTime RowFields::time(const QString& column, IsoDateTime::Zoneless zoneless) const
{
    const QString text = m_row.text(column);
    const std::optional<QDateTime> parsed = IsoDateTime::parse(text, zoneless);
    if (!parsed) {
        fail(column, QStringLiteral("'%1' is not an ISO-8601 time").arg(text));
    }
    return *parsed;
}

std::optional<QDateTime> RowFields::optTime(const QString& column, IsoDateTime::Zoneless zoneless) const
{
    // Null is tested first because time() treats the column as required. A column that holds a
    // malformed time still fails rather than becoming none.
    if (m_row.isNull(column)) {
        return std::nullopt;
    }
    return time(column, zoneless);
}

QJsonArray RowFields::jsonArray(const QString& column) const
{
    const std::optional<QString> text = m_row.optText(column);
    if (!text) {
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        fail(column, QStringLiteral("not JSON: ") + error.errorString());
    }
    // Text can be valid JSON and still be wrong here: {"a":1} parses without error but is not an
    // array.
    if (!document.isArray()) {
        fail(column, QStringLiteral("not a JSON array"));
    }
    return document.array();
}

QStringList RowFields::jsonTexts(const QString& column) const
{
    QStringList texts;
    const QJsonArray items = jsonArray(column);
    // The index in the message counts from zero, so for ["a", 5] the failure names element 1.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items.at(i).isString()) {
            fail(column, QStringLiteral("element %1 is not a text").arg(i));
        }
        texts.append(items.at(i).toString());
    }
    return texts;
}

void RowFields::fail(const QString& column, const QString& problem)
{
    // Both places are filled in one arg() call because the problem may quote stored text; a "%1"
    // in that text must not be taken for a placeholder.
    throw RowTypeError(column, QStringLiteral("Column '%1': %2").arg(column, problem));
}

} // namespace qm
