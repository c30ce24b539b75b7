#pragma once

#include "platform/share/share_sink.h"
#include "platform/share/share_exception.h"

#include <QFile>

#include <vector>

namespace qm::test {

// A share sheet that records what it was handed (and the file's bytes at that moment), or fails
// when told to.
class RecordingShareSink : public ShareSink {
public:
    struct Shared {
        ShareContent content;
        QByteArray fileBytes;
    };

    QCoro::Task<void> share(ShareContent content) override
    {
        if (!failWith.isEmpty()) {
            throw ShareException(failWith);
        }
        Shared shared{content, {}};
        if (content.file) {
            QFile file(content.file->path);
            if (file.open(QIODevice::ReadOnly)) {
                shared.fileBytes = file.readAll();
            }
        }
        shares.push_back(std::move(shared));
        co_return;
    }

    std::vector<Shared> shares;
    QString failWith;
};

} // namespace qm::test
