#pragma once

#include <QUrl>

namespace qm {

// Hands a link (web page, phone number, e-mail address) to the program the system chose for it.
// Tests record the links instead.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // Whether some program can open the link.
    virtual bool canLaunch(const QUrl& url) const = 0;
    // Opens it; false when the system refused.
    virtual bool launch(const QUrl& url) = 0;
};

} // namespace qm
