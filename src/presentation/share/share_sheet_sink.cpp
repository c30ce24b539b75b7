#include "presentation/share/share_sheet_sink.h"

#include "platform/share/share_exception.h"
#include "presentation/common/adaptive_sheet.h"

namespace qm {

ShareSheetSink::ShareSheetSink(HostFinder host, ShareSheet::Actions actions) : m_host(std::move(host)), m_actions(std::move(actions)) {}

QCoro::Task<void> ShareSheetSink::share(ShareContent content)
{
    QWidget* host = m_host ? m_host() : nullptr;
    if (!host) {
        throw ShareException(QStringLiteral("There is no window to show the share sheet in."));
    }
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 520;
    options.dialogMaxHeight = 480;
    options.initialChildSize = 0.45;
    // The sheet's value is not used: closing it, with or without sharing, completes the share.
    AdaptiveSheet::Builder builder = [content = std::move(content), actions = m_actions](AdaptiveSheet&) {
        return new ShareSheet(content, actions);
    };
    // A named task: GCC 12 destroys some temporaries of a co_await expression twice.
    QCoro::Task<std::optional<bool>> closed = AdaptiveSheet::show<bool>(host, std::move(builder), options);
    co_await std::move(closed);
}

} // namespace qm
