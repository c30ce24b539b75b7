#include "platform/system/motion_preference.h"

#include <QtGlobal>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace qm {

bool systemPrefersReducedMotion()
{
#if defined(Q_OS_WIN)
    BOOL animations = TRUE;
    if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0)) {
        return animations == FALSE;
    }
#endif
    return false;
}

} // namespace qm
