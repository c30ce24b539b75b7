/*
 * Turns rows of fixes into FixModel records and records into JSON. Two readers must agree: fromMap
 * works on a whole Row, while fromCursor reads the columns in place and decodes only the text it
 * keeps. fromCursor first checks the storage class of the columns it uses and hands a row with an
 * unexpected one to fromMap, which then decides the outcome. Both take their column positions from
 * the same FixRowLayout, so a new column belongs in the layout and in both readers.
 */
#include "data/aviation/fix_model.h"

#include "core/database/database.h"
#include "core/database/row.h"
#include "domain/common/json_writers.h"

#include <cstring>

namespace qm {

namespace {

// The fix's columns resolved once per result.
struct FixRowLayout {
    explicit FixRowLayout(const RowColumns& c)
        : id(c.resolve(QLatin1StringView("id"))), name(c.resolve(QLatin1StringView("name"))),
          latitude(c.resolve(QLatin1StringView("latitude"))), longitude(c.resolve(QLatin1StringView("longitude"))),
          category(c.resolve(QLatin1StringView("category"))), fixType(c.resolve(QLatin1StringView("fix_type"))),
          type(c.resolve(QLatin1StringView("type"))), artccId(c.resolve(QLatin1StringView("artcc_id"))),
          state(c.resolve(QLatin1StringView("state")))
    {
    }
    RowColumn id, name, latitude, longitude, category, fixType, type, artccId, state;
};

// The category of a code read in place: an ASCII code compared upper-cased with the stored
// codes; any other text as fixCategoryFromString reads it.
FixCategory categoryOf(QByteArrayView code)
{
    char upper[16];
    // Sixteen bytes still fit the buffer; a longer code takes the string path, so the loop below
    // never writes past its end.
    if (code.size() > static_cast<qsizetype>(sizeof upper)) {
        return fixCategoryFromString(QString::fromUtf8(code.data(), code.size()));
    }
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char c = code[i];
        // Plain char may be signed, where a byte such as 0xC3 is negative and would never reach
        // 0x80; hence the cast.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return fixCategoryFromString(QString::fromUtf8(code.data(), code.size()));
        }
        // Only a to z change: 'w' is 119, and 119 - 97 + 65 gives 87, 'W'.
        upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    const std::string_view key(upper, static_cast<std::size_t>(code.size()));
    // The enum value is used as the index into the stored codes, so the two must keep the same
    // order.
    for (const FixCategory category : enumValues<FixCategory>()) {
        if (EnumNames<FixCategory>::stored[static_cast<std::size_t>(category)] == key) {
            return category;
        }
    }
    return FixCategory::unknown;
}

} // namespace

FixModel FixModel::fromCursor(const RowCursor& row)
{
    const FixRowLayout& c = row.columnTable()->layout<FixRowLayout>();
    // A column with a negative index, or one past the row's width, counts as null, so the later
    // checks need no separate test for an absent column.
    const auto kind = [&row](RowColumn column) {
        return column.index < 0 || column.index >= row.columnCount() ? StorageClass::null : row.storageClass(column.index);
    };
    const auto isNumber = [&](RowColumn column) {
        const StorageClass k = kind(column);
        return k == StorageClass::integer || k == StorageClass::real;
    };
    const auto textOrNull = [&](RowColumn column) {
        const StorageClass k = kind(column);
        return k == StorageClass::text || k == StorageClass::null;
    };
    const auto decode = [&row](RowColumn column) { return row.text(column.index); };
    const auto optText = [&](RowColumn column) {
        return kind(column) == StorageClass::text ? std::optional<QString>(decode(column)) : std::nullopt;
    };
    const auto firstNonNull = [&](RowColumn first, RowColumn second) { return kind(first) == StorageClass::null ? second : first; };
    // The first non-null of category, fix_type and type wins, even when its text is empty. With
    // category null and fix_type set, type is not looked at. A number in category is also
    // non-null: it is chosen, then sends the row to fromMap below.
    const RowColumn categoryColumn = firstNonNull(firstNonNull(c.category, c.fixType), c.type);
    // Any value of an unusual kind: the whole row gives the record or the error fromMap gives.
    if (kind(c.id) != StorageClass::text || !textOrNull(c.name) || !isNumber(c.latitude) || !isNumber(c.longitude) ||
        !textOrNull(categoryColumn) || !textOrNull(c.artccId) || !textOrNull(c.state)) {
        return fromMap(row.row());
    }
    // Past the check above, id is text and both coordinates are numbers, so they can be read by
    // index without another test.
    const QString id = decode(c.id);
    // Most fixes are named by their id: the name shares it.
    const auto name = [&] {
        // Called only when the name column holds text. Equal bytes return a copy of id, which
        // shares its QString data, so a second decode is saved; the empty test keeps memcmp away
        // from pointers that may be null.
        const QByteArrayView text = row.utf8(c.name.index);
        const QByteArrayView idText = row.utf8(c.id.index);
        return text.size() == idText.size() &&
                (text.isEmpty() || std::memcmp(text.data(), idText.data(), static_cast<std::size_t>(text.size())) == 0)
            ? id
            : decode(c.name);
    };
    return FixModel(Fix{
        .id = id,
        .name = kind(c.name) == StorageClass::text ? name() : id,
        .location = {row.number(c.latitude.index), row.number(c.longitude.index)},
        .category = kind(categoryColumn) == StorageClass::text ? categoryOf(row.utf8(categoryColumn.index)) : FixCategory::unknown,
        .artccId = optText(c.artccId),
        .state = optText(c.state),
    });
}

FixModel FixModel::fromMap(const Row& row)
{
    const FixRowLayout& c = row.layout<FixRowLayout>();
    const QString id = row.text(c.id);
    // The same precedence as in fromCursor; changing one without the other would give a row two
    // different categories.
    const RowColumn categoryColumn = row.firstNonNull(row.firstNonNull(c.category, c.fixType), c.type);
    return FixModel(Fix{
        .id = id,
        .name = row.optText(c.name).value_or(id),
        .location = {row.real(c.latitude), row.real(c.longitude)},
        .category = fixCategoryFromString(row.optText(categoryColumn)),
        .artccId = row.optText(c.artccId),
        .state = row.optText(c.state),
    });
}

QJsonObject FixModel::toJson() const
{
    QJsonObject json;
    json.insert(QLatin1String("id"), id);
    json.insert(QLatin1String("name"), name);
    json.insert(QLatin1String("latitude"), location.latitude);
    json.insert(QLatin1String("longitude"), location.longitude);
    json.insert(QLatin1String("category"), storedText(category));
    json.insert(QLatin1String("artccId"), jsonOrNull(artccId));
    json.insert(QLatin1String("state"), jsonOrNull(state));
    return json;
}

} // namespace qm
