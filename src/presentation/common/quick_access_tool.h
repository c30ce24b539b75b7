#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qm {

// A tool the pilot can pin to the main navigation.
struct QuickAccessTool {
    QString id;
    QString label;
    QString icon;     // Material icon name
    QString location;

    bool operator==(const QuickAccessTool&) const = default;

    // The known tools, in order: checklists, scratchpad, logbook.
    static const std::vector<QuickAccessTool>& all();
    // The tab a tool opens, or none for an id that names no tool.
    static std::optional<int> branchIndex(const QString& id);
};

// For each id, in the given order, every known tool with that id; unknown ids are skipped.
std::vector<QuickAccessTool> resolveQuickAccessTools(const QStringList& ids);

} // namespace qm
