#include "domain/checklists/checklist_rows.h"

#include <algorithm>

namespace qm::checklist_rows {

std::vector<ChecklistItem> moveSection(const std::vector<ChecklistItem>& rows, int from, int to)
{
    const int n = static_cast<int>(rows.size());
    if (from < 0 || from >= n || !rows[from].isSection) {
        return rows;
    }
    int end = from + 1;
    while (end < n && !rows[end].isSection) {
        ++end;
    }
    const int blockLength = end - from;
    std::vector<ChecklistItem> rest(rows.begin(), rows.begin() + from);
    rest.insert(rest.end(), rows.begin() + end, rows.end());
    int target = 0;
    if (to > end) {
        target = to - blockLength;
    } else if (to > from) {
        return rows;
    } else {
        target = to;
    }
    const int restLength = static_cast<int>(rest.size());
    target = std::clamp(target, 0, restLength);

    const auto headerBefore = [&rest](int index) {
        return std::any_of(rest.begin(), rest.begin() + index, [](const ChecklistItem& r) { return r.isSection; });
    };
    if (target != 0 && target != restLength && !rest[target].isSection && headerBefore(target)) {
        const auto boundary = [&](int index) {
            return index == 0 || index == restLength || rest[index].isSection || !headerBefore(index);
        };
        int forward = target;
        while (!boundary(forward)) {
            ++forward;
        }
        int backward = target;
        while (!boundary(backward)) {
            --backward;
        }
        target = (forward - target < target - backward) ? forward : backward;
    }
    std::vector<ChecklistItem> out(rest.begin(), rest.begin() + target);
    out.insert(out.end(), rows.begin() + from, rows.begin() + end);
    out.insert(out.end(), rest.begin() + target, rest.end());
    return out;
}

std::vector<ChecklistItem> moveItem(const std::vector<ChecklistItem>& rows, int from, int to)
{
    const int n = static_cast<int>(rows.size());
    if (from < 0 || from >= n) {
        return rows;
    }
    if (rows[from].isSection) {
        return moveSection(rows, from, to);
    }
    int target = to > from ? to - 1 : to;
    std::vector<ChecklistItem> out = rows;
    ChecklistItem row = out[from];
    out.erase(out.begin() + from);
    target = std::clamp(target, 0, static_cast<int>(out.size()));
    out.insert(out.begin() + target, std::move(row));
    return out;
}

int sectionInsertIndex(const std::vector<ChecklistItem>& rows, int headerIndex)
{
    const int n = static_cast<int>(rows.size());
    for (int i = headerIndex + 1; i < n; ++i) {
        if (rows[i].isSection) {
            return i;
        }
    }
    return n;
}

std::vector<int> itemNumbers(const std::vector<ChecklistItem>& rows)
{
    std::vector<int> numbers;
    numbers.reserve(rows.size());
    int next = 1;
    for (const ChecklistItem& row : rows) {
        numbers.push_back(row.isSection ? 0 : next++);
    }
    return numbers;
}

bool hasHeaderBefore(const std::vector<ChecklistItem>& rows, int index)
{
    for (int i = 0; i < index && i < static_cast<int>(rows.size()); ++i) {
        if (rows[i].isSection) {
            return true;
        }
    }
    return false;
}

} // namespace qm::checklist_rows
