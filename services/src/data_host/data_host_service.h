#pragma once

#include "data_host/static_files.h"

namespace qm::services {

// The data host: "/quillmarsh-data/<path>" from the data pack's folder, nothing else.
class DataHostService {
public:
    static inline const QString kPrefix = QStringLiteral("/quillmarsh-data/");

    explicit DataHostService(QString root) : m_files(std::move(root)) {}

    HostReply handle(const HttpRequest& request) const
    {
        if (!request.path.startsWith(kPrefix)) {
            return StaticFiles::notFound();
        }
        return m_files.serve(request, request.path.mid(kPrefix.size()));
    }

private:
    StaticFiles m_files;
};

} // namespace qm::services
