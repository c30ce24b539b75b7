#include "core/database/row.h"

#include "core/utils/number_text.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <limits>

namespace qm {

int RowColumns::indexOf(QAnyStringView name) const
{
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (QAnyStringView::equal(m_names[i], name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

Row::Row(std::vector<std::pair<QString, SqlValue>> columns)
{
    std::vector<QString> names;
    names.reserve(columns.size());
    m_values.reserve(columns.size());
    for (auto& [name, v] : columns) {
        names.push_back(std::move(name));
        m_values.push_back(std::move(v));
    }
    m_columns = std::make_shared<const RowColumns>(std::move(names));
}

RowColumns::~RowColumns()
{
    const LayoutNode* node = m_layouts.load(std::memory_order_acquire);
    while (node) {
        const LayoutNode* next = node->next;
        delete node;
        node = next;
    }
}

const void* RowColumns::addLayout(const void* key, const std::function<std::shared_ptr<const void>()>& make) const
{
    const std::lock_guard lock(m_layoutMutex);
    // Another thread may have made it meanwhile.
    if (const void* found = findLayout(key)) {
        return found;
    }
    const auto* node = new LayoutNode{key, make(), m_layouts.load(std::memory_order_relaxed)};
    m_layouts.store(node, std::memory_order_release);
    return node->value.get();
}

const SqlValue& Row::nullValue()
{
    static const SqlValue none;
    return none;
}

const SqlValue& Row::valueByName(QAnyStringView name) const { return m_columns ? at(m_columns->indexOf(name)) : nullValue(); }

std::vector<std::pair<QString, SqlValue>> Row::columns() const
{
    std::vector<std::pair<QString, SqlValue>> pairs;
    pairs.reserve(m_values.size());
    for (int i = 0; i < columnCount(); ++i) {
        pairs.emplace_back(columnName(i), m_values[static_cast<std::size_t>(i)]);
    }
    return pairs;
}

bool Row::has(RowKey column) const
{
    if (column.isResolved()) {
        return column.index() >= 0 && column.index() < columnCount();
    }
    return m_columns && m_columns->indexOf(column.name()) >= 0;
}

void Row::set(const QString& column, SqlValue v)
{
    const int index = m_columns ? m_columns->indexOf(column) : -1;
    if (index >= 0) {
        m_values[static_cast<std::size_t>(index)] = std::move(v);
        return;
    }
    // The names are shared with the other rows of a result: this row gets a copy of its own.
    std::vector<QString> names = m_columns ? m_columns->names() : std::vector<QString>();
    names.push_back(column);
    m_columns = std::make_shared<const RowColumns>(std::move(names));
    m_values.push_back(std::move(v));
}

bool Row::operator==(const Row& other) const
{
    if (m_values != other.m_values) {
        return false;
    }
    if (m_columns == other.m_columns || m_values.empty()) {
        return true;
    }
    return m_columns && other.m_columns && m_columns->names() == other.m_columns->names();
}

void Row::fail(RowKey key, const SqlValue& v, const char* expected)
{
    const QString column = key.nameText();
    if (v.isNull()) {
        throw RowTypeError(column, QStringLiteral("Column '%1' is required (%2) but is missing or null").arg(column, QLatin1String(expected)));
    }
    throw RowTypeError(column, QStringLiteral("Column '%1' holds %2 '%3' where %4 is required")
                                   .arg(column, SqlValue::storageClassName(v.storageClass()), v.toDisplayString(), QLatin1String(expected)));
}

QString Row::text(RowKey column) const
{
    const SqlValue& v = value(column);
    if (!v.isText()) {
        fail(column, v, "text");
    }
    return v.text();
}

qint64 Row::integer(RowKey column) const
{
    const SqlValue& v = value(column);
    if (!v.isInteger()) {
        fail(column, v, "an integer");
    }
    return v.integer();
}

double Row::real(RowKey column) const
{
    const SqlValue& v = value(column);
    if (!v.isNumber()) {
        fail(column, v, "a number");
    }
    return v.number();
}

QByteArray Row::blob(RowKey column) const
{
    const SqlValue& v = value(column);
    if (!v.isBlob()) {
        fail(column, v, "a blob");
    }
    return v.blob();
}

std::optional<qint64> Row::optInteger(RowKey column) const
{
    const SqlValue& v = value(column);
    if (v.isNull()) {
        return std::nullopt;
    }
    if (!v.isInteger()) {
        fail(column, v, "an integer");
    }
    return v.integer();
}

std::optional<double> Row::optReal(RowKey column) const
{
    const SqlValue& v = value(column);
    if (v.isNull()) {
        return std::nullopt;
    }
    if (!v.isNumber()) {
        fail(column, v, "a number");
    }
    return v.number();
}

std::optional<QByteArray> Row::optBlob(RowKey column) const
{
    const SqlValue& v = value(column);
    if (v.isNull()) {
        return std::nullopt;
    }
    if (!v.isBlob()) {
        fail(column, v, "a blob");
    }
    return v.blob();
}

namespace {

std::optional<int> toIntRange(qint64 value)
{
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

[[noreturn]] void failRange(RowKey key, const QString& shown)
{
    const QString column = key.nameText();
    throw RowTypeError(column, QStringLiteral("Column '%1' holds %2, outside the range of a whole number").arg(column, shown));
}

} // namespace

std::optional<int> Row::optInt(RowKey column) const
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

std::optional<int> Row::optIntFromNumber(RowKey column) const
{
    const SqlValue& v = value(column);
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

bool Row::flag(RowKey column) const
{
    const SqlValue& v = value(column);
    if (v.isInteger()) {
        return v.integer() == 1;
    }
    return v.isText() && v.text().compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
}

std::optional<QString> Row::optTextForm(RowKey column) const
{
    const SqlValue& v = value(column);
    switch (v.storageClass()) {
    case StorageClass::null: return std::nullopt;
    case StorageClass::integer: return QString::number(v.integer());
    case StorageClass::real: return NumberText::formatReal(v.real());
    case StorageClass::text: return v.text();
    case StorageClass::blob: break;
    }
    fail(column, v, "text or a number");
}

std::optional<qint64> Row::optLenientInteger(RowKey column) const
{
    const SqlValue& v = value(column);
    switch (v.storageClass()) {
    case StorageClass::integer: return v.integer();
    case StorageClass::real: return NumberText::truncate(v.real());
    case StorageClass::text: return NumberText::parseInteger(v.text());
    case StorageClass::null:
    case StorageClass::blob: break;
    }
    return std::nullopt;
}

std::optional<double> Row::optLenientReal(RowKey column) const
{
    const SqlValue& v = value(column);
    if (v.isNumber()) {
        return v.number();
    }
    if (!v.isText()) {
        return std::nullopt;
    }
    const std::optional<double> parsed = NumberText::parseReal(v.text());
    if (!parsed) {
        const QString name = column.nameText();
        throw RowTypeError(name, QStringLiteral("Column '%1' holds text '%2' that is not a number").arg(name, v.text()));
    }
    return parsed;
}

int Row::requiredInt(RowKey column) const
{
    // The required reader fails a null, absent or mistyped column; the narrowing check follows.
    integer(column);
    return *optInt(column);
}

QDateTime Row::time(RowKey column, IsoDateTime::Zoneless zoneless) const
{
    const QString t = text(column);
    const std::optional<QDateTime> parsed = IsoDateTime::parse(t, zoneless);
    if (!parsed) {
        failColumn(column, QStringLiteral("'%1' is not an ISO-8601 time").arg(t));
    }
    return *parsed;
}

std::optional<QDateTime> Row::optTime(RowKey column, IsoDateTime::Zoneless zoneless) const
{
    if (isNull(column)) {
        return std::nullopt;
    }
    return time(column, zoneless);
}

QJsonArray Row::jsonArray(RowKey column) const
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

QStringList Row::jsonTexts(RowKey column) const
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

void Row::failColumn(RowKey key, const QString& problem)
{
    const QString column = key.nameText();
    throw RowTypeError(column, QStringLiteral("Column '%1': %2").arg(column, problem));
}

} // namespace qm
