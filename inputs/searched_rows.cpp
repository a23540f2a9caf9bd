/*
 * Keeps the rows of the last search and reports each new search as steps from them.
 */
#include "inputs/searched_rows.h"

#include <algorithm>
#include <numeric>

namespace inputs {

std::vector<RowChange> SearchedRows::search(std::string_view text, size_t entries,
                                            bool formsFinal) {
    // The old rows can stand in for all entries only if both searches used final forms; otherwise
    // an entry missing from them might match by now.
    const bool narrowing =
        formsFinal && _searchedFinal && !_text.empty() && SearchIndex::narrows(text, _text);
    std::vector<uint32_t> rows;
    if (text.empty()) {
        rows.resize(entries);
        std::iota(rows.begin(), rows.end(), 0u);
    } else {
        rows = _forms.matching(text, narrowing ? &_rows : nullptr);
    }
    _text = text;
    _searchedFinal = formsFinal;
    // Compared before _rows is replaced, while it still holds the old rows.
    std::vector<RowChange> changes = rowChanges(_rows, rows);
    _rows = std::move(rows);
    return changes;
}

std::optional<size_t> SearchedRows::rowOfEntry(size_t entry) const {
    const auto at = std::lower_bound(_rows.begin(), _rows.end(), entry);
    if (at == _rows.end() || *at != entry) return std::nullopt;
    return static_cast<size_t>(at - _rows.begin());
}

} // namespace inputs
