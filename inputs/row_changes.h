#pragma once

// How a table's rows change when the entries it shows change: the steps a table model takes
// (rows removed, rows inserted) so that a view keeps every row that stays, with its selection and
// its place, and repaints only what moved.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace inputs {

struct RowChange {
    enum class Kind { Remove, Insert };
    Kind kind;
    size_t row;   // the first row, counted in the rows as they are when this step is taken
    size_t count; // rows from there
    bool operator==(const RowChange &) const = default;
};

// From rows showing the entries before to rows showing those after, both ascending: the steps to
// take in order.
std::vector<RowChange> rowChanges(const std::vector<uint32_t> &before,
                                  const std::vector<uint32_t> &after);

} // namespace inputs
