#pragma once

#include "common/service_reply.h"

#include <QString>

#include <optional>

namespace qm::services {

// A file sent as the body of a reply: streamed from disk, so that a large data set never sits
// in memory, and cut to the request's byte range by the server layer.
struct FileBody {
    QString path;
    qint64 size = 0;
};

// What a service hands back to its host: a reply, and, for static files, the file to stream.
struct HostReply {
    ServiceReply reply;
    std::optional<FileBody> file;

    HostReply() = default;
    HostReply(ServiceReply r) : reply(std::move(r)) {}
};

} // namespace qm::services
