#pragma once

#include "platform/launcher/url_launcher.h"

#include <QStringList>

namespace qm::test {

// Records the links handed to it; refuses every link when `refuse` is set.
class RecordingUrlLauncher : public UrlLauncher {
public:
    bool canLaunch(const QUrl&) const override { return !refuse; }
    bool launch(const QUrl& url) override
    {
        launched << url.toString();
        return true;
    }

    bool refuse = false;
    QStringList launched;
};

} // namespace qm::test
