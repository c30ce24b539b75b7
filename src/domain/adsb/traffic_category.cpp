#include "domain/adsb/traffic_category.h"

#include <array>

namespace qm {

namespace {

// The report's category byte of each value, in declaration order; fromCode takes the first match.
constexpr std::array<int, 19> kTrafficCategoryCodes{0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 14, 15, 17, 18, 19, 20, 21};

// Category byte → value, built once; the byte is 0-255 on the wire.
const std::array<TrafficCategory, 256>& codeTable()
{
    static const auto table = [] {
        std::array<TrafficCategory, 256> t{};
        t.fill(TrafficCategory::noInfo);
        for (std::size_t i = kTrafficCategoryCodes.size(); i-- > 0;) {
            t[static_cast<std::size_t>(kTrafficCategoryCodes[i])] = static_cast<TrafficCategory>(i);
        }
        return t;
    }();
    return table;
}

} // namespace

namespace TrafficCategories {

int code(TrafficCategory category)
{
    const auto index = static_cast<std::size_t>(category);
    return index < kTrafficCategoryCodes.size() ? kTrafficCategoryCodes[index] : kTrafficCategoryCodes[0];
}

TrafficCategory fromCode(int code)
{
    if (code < 0 || code > 255) {
        return TrafficCategory::noInfo;
    }
    return codeTable()[static_cast<std::size_t>(code)];
}

} // namespace TrafficCategories

} // namespace qm
