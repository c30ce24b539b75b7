#pragma once

#include "platform/launcher/url_launcher.h"

namespace qm {

// The system's own handlers, through QDesktopServices.
class DesktopUrlLauncher : public UrlLauncher {
public:
    bool canLaunch(const QUrl& url) const override;
    bool launch(const QUrl& url) override;
};

} // namespace qm
