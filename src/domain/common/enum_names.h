#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qm {

// The one way an enumeration gets its texts. Each enumeration that has texts specialises
// EnumNames next to its declaration, one entry per member in declaration order:
//   type     the type's name, for logs ("WaypointRole")
//   members  each member's own name ("faf")
//   stored   (optional) the text written to JSON or a database; the member name when absent
//   labels   (optional) the text shown to the pilot
// Reading a stored text back is enumFromStored(); an enumeration's own rule for case, spelling
// variants and the fallback member lives in its xFromString function, around that call.
template <typename E>
struct EnumNames;

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires {
    { EnumNames<E>::type } -> std::convertible_to<std::string_view>;
    EnumNames<E>::members.size();
};

template <typename E>
concept StoredEnum = NamedEnum<E> && requires { EnumNames<E>::stored.size(); };

template <typename E>
concept LabelledEnum = NamedEnum<E> && requires { EnumNames<E>::labels.size(); };

namespace enum_names_detail {

inline QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <typename E, std::size_t N>
QString entry(const std::array<std::string_view, N>& texts, E value)
{
    const auto index = static_cast<std::size_t>(value);
    return index < N ? toQString(texts[index]) : QStringLiteral("?");
}

} // namespace enum_names_detail

// Every member, in declaration order.
template <NamedEnum E>
const std::vector<E>& enumValues()
{
    static const std::vector<E> values = [] {
        std::vector<E> all;
        for (std::size_t i = 0; i < EnumNames<E>::members.size(); ++i) {
            all.push_back(static_cast<E>(i));
        }
        return all;
    }();
    return values;
}

// The member's own name ("faf").
template <NamedEnum E>
QString enumName(E value)
{
    return enum_names_detail::entry(EnumNames<E>::members, value);
}

// The printed form: type name, a point and the member name ("WaypointRole.faf").
template <NamedEnum E>
QString enumToString(E value)
{
    return enum_names_detail::toQString(EnumNames<E>::type) + QLatin1Char('.') + enumName(value);
}

// The text written to JSON or a database.
template <NamedEnum E>
QString storedText(E value)
{
    if constexpr (StoredEnum<E>) {
        static_assert(EnumNames<E>::stored.size() == EnumNames<E>::members.size());
        return enum_names_detail::entry(EnumNames<E>::stored, value);
    } else {
        return enumName(value);
    }
}

// The text shown to the pilot.
template <LabelledEnum E>
QString enumLabel(E value)
{
    static_assert(EnumNames<E>::labels.size() == EnumNames<E>::members.size());
    return enum_names_detail::entry(EnumNames<E>::labels, value);
}

// The first member whose stored text equals the text exactly; none when no member's does.
template <NamedEnum E>
std::optional<E> enumFromStored(const QString& text)
{
    for (E value : enumValues<E>()) {
        if (text == storedText(value)) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace qm
