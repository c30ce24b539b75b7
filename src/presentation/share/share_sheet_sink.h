#pragma once

#include "platform/share/share_sink.h"
#include "presentation/share/share_sheet.h"

#include <functional>

class QWidget;

namespace qm {

// Shares through our own share sheet, opened as an adaptive sheet over the widget the finder
// gives at the time of sharing (the active window in the program).
class ShareSheetSink : public ShareSink {
public:
    using HostFinder = std::function<QWidget*()>;

    explicit ShareSheetSink(HostFinder host, ShareSheet::Actions actions = ShareSheet::Actions::system());

    // Completes when the sheet closes. Throws ShareException when there is no window to open it
    // over.
    QCoro::Task<void> share(ShareContent content) override;

private:
    HostFinder m_host;
    ShareSheet::Actions m_actions;
};

} // namespace qm
