#pragma once

#include <QDebug>
#include <QString>

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

namespace qm {

// Member names of an enumeration, for logs and stored names. Each enumeration that wants them
// specialises EnumNames next to its declaration with the type's name and one entry per member,
// in declaration order.
template <typename E>
struct EnumNames;

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires {
    { EnumNames<E>::type } -> std::convertible_to<std::string_view>;
    EnumNames<E>::members.size();
};

// The member's own name ("faf").
template <NamedEnum E>
QString enumName(E value)
{
    const auto index = static_cast<std::size_t>(value);
    const auto& members = EnumNames<E>::members;
    if (index >= members.size()) {
        return QStringLiteral("?");
    }
    return QString::fromLatin1(members[index].data(), static_cast<qsizetype>(members[index].size()));
}

// The printed form: type name, a point and the member name ("WaypointRole.faf").
template <NamedEnum E>
QString enumToString(E value)
{
    constexpr std::string_view type = EnumNames<E>::type;
    return QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size())) + QLatin1Char('.') + enumName(value);
}

template <NamedEnum E>
QDebug operator<<(QDebug debug, E value)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << enumToString(value);
    return debug;
}

} // namespace qm
