#pragma once

#include <QLatin1StringView>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace qm {

// Enums stored by a lower-case text: a table of rows whose `kind` is the enum value and whose
// `value` is its stored text, in declaration order.
struct StoredEnum {
    // The first row whose stored text equals the text lower-cased; none when no row does.
    template <typename Row, size_t N>
    static std::optional<decltype(Row::kind)> fromStored(const std::array<Row, N>& rows, const QString& text)
    {
        const QString lower = text.toLower();
        for (const Row& row : rows) {
            if (lower == QLatin1StringView(row.value)) {
                return row.kind;
            }
        }
        return std::nullopt;
    }

    template <typename Row, size_t N>
    static const Row& rowOf(const std::array<Row, N>& rows, decltype(Row::kind) kind)
    {
        return rows[static_cast<size_t>(kind)];
    }

    // Every value, in declaration order.
    template <typename Row, size_t N>
    static std::vector<decltype(Row::kind)> all(const std::array<Row, N>& rows)
    {
        std::vector<decltype(Row::kind)> kinds;
        kinds.reserve(N);
        for (const Row& row : rows) {
            kinds.push_back(row.kind);
        }
        return kinds;
    }
};

} // namespace qm
