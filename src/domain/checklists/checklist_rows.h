#pragma once

#include "domain/checklists/checklist.h"

#include <vector>

namespace qm {

// Row arithmetic of a checklist: sections are a header and the items after it up to the next
// header.
namespace checklist_rows {

// Moves the section whose header is at `from` (with its items) to the drop index `to`, counted
// before the section is taken out. A drop inside another section snaps to that section's front
// or end, whichever is nearer (a tie goes to the front). A row that is no header, an index out
// of range or a drop within the section's own rows returns the rows unchanged.
std::vector<ChecklistItem> moveSection(const std::vector<ChecklistItem>& rows, int from, int to);

// Moves one item row: a drop index past the old one counts the row itself.
std::vector<ChecklistItem> moveItem(const std::vector<ChecklistItem>& rows, int from, int to);

// Where an item added from the header at `headerIndex` goes: the end of that section.
int sectionInsertIndex(const std::vector<ChecklistItem>& rows, int headerIndex);

// The 1-based number of each item in row order; headers get 0 and do not restart the count.
std::vector<int> itemNumbers(const std::vector<ChecklistItem>& rows);

// Whether any header stands before the row (such rows are shown indented).
bool hasHeaderBefore(const std::vector<ChecklistItem>& rows, int index);

} // namespace checklist_rows
} // namespace qm
