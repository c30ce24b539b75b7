#include "core/database/row.h"

#include "core/utils/number_text.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <limits>

namespace qm {

bool Row::has(const QString& column) const
{
    for (const auto& [name, v] : m_columns) {
        if (name == column) {
            return true;
        }
    }
    return false;
}

SqlValue Row::value(const QString& column) const
{
    for (const auto& [name, v] : m_columns) {
        if (name == column) {
            return v;
        }
    }
    return {};
}

void Row::set(const QString& column, SqlValue v)
{
    for (auto& [name, existing] : m_columns) {
        if (name == column) {
            existing = std::move(v);
            return;
        }
    }
    m_columns.emplace_back(column, std::move(v));
}

void Row::fail(const QString& column, const SqlValue& v, const char* expected)
{
    if (v.isNull()) {
        throw RowTypeError(column, QStringLiteral("Column '%1' is required (%2) but is missing or null").arg(column, QLatin1String(expected)));
    }
    throw RowTypeError(column, QStringLiteral("Column '%1' holds %2 '%3' where %4 is required")
                                   .arg(column, SqlValue::storageClassName(v.storageClass()), v.toDisplayString(), QLatin1String(expected)));
}

QString Row::text(const QString& column) const
{
    const SqlValue v = value(column);
    if (!v.isText()) {
        fail(column, v, "text");
    }
    return v.text();
}

qint64 Row::integer(const QString& column) const
{
    const SqlValue v = value(column);
    if (!v.isInteger()) {
        fail(column, v, "an integer");
    }
    return v.integer();
}

double Row::real(const QString& column) const
{
    const SqlValue v = value(column);
    if (!v.isNumber()) {
        fail(column, v, "a number");
    }
    return v.number();
}

QByteArray Row::blob(const QString& column) const
{
    const SqlValue v = value(column);
    if (!v.isBlob()) {
        fail(column, v, "a blob");
    }
    return v.blob();
}

std::optional<QString> Row::optText(const QString& column) const
{
    const SqlValue v = value(column);
    if (v.isNull()) {
        return std::nullopt;
    }
    return text(column);
}

std::optional<qint64> Row::optInteger(const QString& column) const
{
    const SqlValue v = value(column);
    if (v.isNull()) {
        return std::nullopt;
    }
    return integer(column);
}

std::optional<double> Row::optReal(const QString& column) const
{
    const SqlValue v = value(column);
    if (v.isNull()) {
        return std::nullopt;
    }
    return real(column);
}

std::optional<QByteArray> Row::optBlob(const QString& column) const
{
    const SqlValue v = value(column);
    if (v.isNull()) {
        return std::nullopt;
    }
    return blob(column);
}

namespace {

std::optional<int> toIntRange(qint64 value)
{
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

[[noreturn]] void failRange(const QString& column, const QString& shown)
{
    throw RowTypeError(column, QStringLiteral("Column '%1' holds %2, outside the range of a whole number").arg(column, shown));
}

} // namespace

std::optional<int> Row::optInt(const QString& column) const
{
    const std::optional<qint64> v = optInteger(column);
    if (!v) {
        return std::nullopt;
    }
    const std::optional<int> narrowed = toIntRange(*v);
    if (!narrowed) {
        failRange(column, QString::number(*v));
    }
    return narrowed;
}

std::optional<int> Row::optIntFromNumber(const QString& column) const
{
    const SqlValue v = value(column);
    if (v.isNull()) {
        return std::nullopt;
    }
    if (!v.isNumber()) {
        fail(column, v, "a number");
    }
    const std::optional<qint64> whole = v.isInteger() ? std::optional<qint64>(v.integer()) : NumberText::truncate(v.real());
    const std::optional<int> narrowed = whole ? toIntRange(*whole) : std::nullopt;
    if (!narrowed) {
        failRange(column, v.toDisplayString());
    }
    return narrowed;
}

bool Row::flag(const QString& column) const
{
    const SqlValue v = value(column);
    if (v.isInteger()) {
        return v.integer() == 1;
    }
    return v.isText() && v.text().compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
}

std::optional<QString> Row::optTextForm(const QString& column) const
{
    const SqlValue v = value(column);
    switch (v.storageClass()) {
    case StorageClass::null: return std::nullopt;
    case StorageClass::integer: return QString::number(v.integer());
    case StorageClass::real: return NumberText::formatReal(v.real());
    case StorageClass::text: return v.text();
    case StorageClass::blob: break;
    }
    fail(column, v, "text or a number");
}

std::optional<qint64> Row::optLenientInteger(const QString& column) const
{
    const SqlValue v = value(column);
    switch (v.storageClass()) {
    case StorageClass::integer: return v.integer();
    case StorageClass::real: return NumberText::truncate(v.real());
    case StorageClass::text: return NumberText::parseInteger(v.text());
    case StorageClass::null:
    case StorageClass::blob: break;
    }
    return std::nullopt;
}

std::optional<double> Row::optLenientReal(const QString& column) const
{
    const SqlValue v = value(column);
    if (v.isNumber()) {
        return v.number();
    }
    if (!v.isText()) {
        return std::nullopt;
    }
    const std::optional<double> parsed = NumberText::parseReal(v.text());
    if (!parsed) {
        throw RowTypeError(column, QStringLiteral("Column '%1' holds text '%2' that is not a number").arg(column, v.text()));
    }
    return parsed;
}

int Row::requiredInt(const QString& column) const
{
    // The required reader fails a null, absent or mistyped column; the narrowing check follows.
    integer(column);
    return *optInt(column);
}

QDateTime Row::time(const QString& column, IsoDateTime::Zoneless zoneless) const
{
    const QString t = text(column);
    const std::optional<QDateTime> parsed = IsoDateTime::parse(t, zoneless);
    if (!parsed) {
        failColumn(column, QStringLiteral("'%1' is not an ISO-8601 time").arg(t));
    }
    return *parsed;
}

std::optional<QDateTime> Row::optTime(const QString& column, IsoDateTime::Zoneless zoneless) const
{
    if (isNull(column)) {
        return std::nullopt;
    }
    return time(column, zoneless);
}

QJsonArray Row::jsonArray(const QString& column) const
{
    const std::optional<QString> t = optText(column);
    if (!t) {
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(t->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        failColumn(column, QStringLiteral("not JSON: ") + error.errorString());
    }
    if (!document.isArray()) {
        failColumn(column, QStringLiteral("not a JSON array"));
    }
    return document.array();
}

QStringList Row::jsonTexts(const QString& column) const
{
    QStringList texts;
    const QJsonArray items = jsonArray(column);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items.at(i).isString()) {
            failColumn(column, QStringLiteral("element %1 is not a text").arg(i));
        }
        texts.append(items.at(i).toString());
    }
    return texts;
}

void Row::failColumn(const QString& column, const QString& problem)
{
    throw RowTypeError(column, QStringLiteral("Column '%1': %2").arg(column, problem));
}

} // namespace qm
