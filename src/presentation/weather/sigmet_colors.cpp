#include "presentation/weather/sigmet_colors.h"

#include <initializer_list>

namespace qm {

QColor SigmetColors::forHazard(const QString& hazard, bool isSigmet)
{
    const QString h = hazard.toUpper();
    const auto any = [&h](std::initializer_list<const char*> words) {
        for (const char* word : words) {
            if (h.contains(QLatin1String(word))) {
                return true;
            }
        }
        return false;
    };
    if (any({"TURB"})) {
        return QColor::fromRgba(0xFFFF9800);
    }
    if (any({"ICE", "ICING"})) {
        return QColor::fromRgba(0xFF00BCD4);
    }
    if (any({"IFR", "VIS"})) {
        return QColor::fromRgba(0xFF9E9E9E);
    }
    if (any({"TS", "CONVECTIVE"})) {
        return QColor::fromRgba(0xFFF44336);
    }
    if (any({"MTN", "MT_OBSC"})) {
        return QColor::fromRgba(0xFF795548);
    }
    if (any({"SFC_WND", "LLWS"})) {
        return QColor::fromRgba(0xFF2196F3);
    }
    if (any({"FZLVL", "FRZ"})) {
        return QColor::fromRgba(0xFF9C27B0);
    }
    if (any({"VA", "VOLCAN"})) {
        return QColor::fromRgba(0xFF607D8B);
    }
    return QColor::fromRgba(isSigmet ? 0xFFE53935 : 0xFFFFC107);
}

} // namespace qm
