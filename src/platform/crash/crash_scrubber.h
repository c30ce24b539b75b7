#pragma once

#include <QString>

namespace qm {

// Takes out of a crash report's text what must never leave the machine: URL queries and
// fragments, e-mail addresses, bearer and JWT-like tokens, keys and secrets written as
// "name=value", long opaque strings, coordinate pairs and named latitudes and longitudes, and
// the account name in home-folder paths. Errs towards taking out too much.
class CrashScrubber {
public:
    static QString scrub(const QString& text);
};

} // namespace qm
