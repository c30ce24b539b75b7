#include "platform/launcher/desktop_url_launcher.h"

#include <QDesktopServices>

namespace qm {

bool DesktopUrlLauncher::canLaunch(const QUrl& url) const { return url.isValid() && !url.scheme().isEmpty(); }

bool DesktopUrlLauncher::launch(const QUrl& url) { return QDesktopServices::openUrl(url); }

} // namespace qm
