#include "inputs/row_changes.h"

namespace inputs {

std::vector<RowChange> rowChanges(const std::vector<uint32_t> &before,
                                  const std::vector<uint32_t> &after) {
    std::vector<RowChange> steps;
    // One step per run of rows that go or come, where the rows stand once the earlier steps are
    // taken.
    const auto note = [&steps](RowChange::Kind kind, size_t row) {
        if (!steps.empty() && steps.back().kind == kind &&
            steps.back().row + (kind == RowChange::Kind::Insert ? steps.back().count : 0) == row) {
            ++steps.back().count;
            return;
        }
        steps.push_back({kind, row, 1});
    };
    size_t i = 0, j = 0, row = 0;
    while (i < before.size() || j < after.size()) {
        if (j == after.size() || (i < before.size() && before[i] < after[j])) {
            note(RowChange::Kind::Remove, row);
            ++i;
        } else if (i == before.size() || after[j] < before[i]) {
            note(RowChange::Kind::Insert, row);
            ++row;
            ++j;
        } else {
            ++row;
            ++i;
            ++j;
        }
    }
    return steps;
}

} // namespace inputs
