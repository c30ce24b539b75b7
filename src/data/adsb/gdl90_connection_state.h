#pragma once

#include "domain/common/enum_names.h"

#include <QMetaType>

namespace qm {

// The receiver link as the receiver service sees it.
enum class Gdl90ConnectionState { disconnected, connecting, connected, error };

template <>
struct EnumNames<Gdl90ConnectionState> {
    static constexpr std::string_view type = "Gdl90ConnectionState";
    static constexpr std::array<std::string_view, 4> members = {"disconnected", "connecting", "connected", "error"};
};

} // namespace qm

Q_DECLARE_METATYPE(qm::Gdl90ConnectionState)
