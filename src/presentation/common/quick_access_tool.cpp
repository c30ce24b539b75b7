#include "presentation/common/quick_access_tool.h"

#include "presentation/common/route_table.h"

namespace qm {

const std::vector<QuickAccessTool>& QuickAccessTool::all()
{
    static const std::vector<QuickAccessTool> tools = {
        {QStringLiteral("checklists"), QStringLiteral("Checklists"), QStringLiteral("checklist"), QStringLiteral("/checklists")},
        {QStringLiteral("scratchpad"), QStringLiteral("Scratchpad"), QStringLiteral("edit_note"), QStringLiteral("/scratchpad")},
        {QStringLiteral("logbook"), QStringLiteral("Logbook"), QStringLiteral("book"), QStringLiteral("/logbook")},
    };
    return tools;
}

std::optional<int> QuickAccessTool::branchIndex(const QString& id)
{
    if (id == QStringLiteral("checklists")) {
        return RouteTable::checklists;
    }
    if (id == QStringLiteral("scratchpad")) {
        return RouteTable::scratchpad;
    }
    if (id == QStringLiteral("logbook")) {
        return RouteTable::logbook;
    }
    return std::nullopt;
}

std::vector<QuickAccessTool> resolveQuickAccessTools(const QStringList& ids)
{
    std::vector<QuickAccessTool> tools;
    for (const QString& id : ids) {
        for (const QuickAccessTool& tool : QuickAccessTool::all()) {
            if (tool.id == id) {
                tools.push_back(tool);
            }
        }
    }
    return tools;
}

} // namespace qm
