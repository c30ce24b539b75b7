#pragma once

#include "server/host_reply.h"
#include "server/http_request.h"

#include <QString>

#include <optional>

namespace qm::services {

// Files served from one folder: a request's path names a file inside it or nothing. A path with
// "..", an empty or "." segment, a backslash or a NUL, or one that ends outside the folder once
// links are followed, names nothing, so it is answered exactly like a missing file.
class StaticFiles {
public:
    explicit StaticFiles(QString root);

    const QString& root() const { return m_root; }
    // The regular file the relative path names inside the folder, links resolved.
    std::optional<QString> resolve(const QString& relativePath) const;
    // The file's reply: Content-Length, an ETag from its size and time, 304 for a matching
    // If-None-Match, 416 for a range that starts past its end; other ranges are cut by the server
    // layer. 404 without a body when the path names nothing.
    HostReply serve(const HttpRequest& request, const QString& relativePath) const;

    static ServiceReply notFound();

private:
    QString m_root;
};

} // namespace qm::services
