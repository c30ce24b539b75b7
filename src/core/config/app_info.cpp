/*
 * Builds the one shared AppInfo, its version and build number taken from macros that must expand
 * to quoted literals, else defaults.
 */
#include "core/config/app_info.h"

#ifndef QM_APP_VERSION
#define QM_APP_VERSION "0.0.0"
#endif
#ifndef QM_BUILD_NUMBER
#define QM_BUILD_NUMBER ""
#endif

namespace qm {

const AppInfo& AppInfo::builtIn()
{
    static const AppInfo info{
        QStringLiteral(QM_APP_VERSION),
        QStringLiteral(QM_BUILD_NUMBER),
        QStringLiteral("Quillmarsh Aviation"),
        QStringLiteral("OpenSky Network"),
    };
    return info;
}

} // namespace qm
