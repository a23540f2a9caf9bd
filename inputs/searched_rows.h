#pragma once

// The rows of a catalog's table: every entry, or those whose folded name or text contains the
// search text (search_index.h), with how they change from one search to the next.

#include "inputs/row_changes.h"
#include "inputs/search_index.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inputs {

class SearchedRows {
public:
    // The search forms of the entries, which the catalog keeps up to date.
    SearchIndex &forms() { return _forms; }

    // Searches the entries (as many as the forms hold; an empty text shows all of entries, forms or
    // not) and hands back how the rows changed. With final forms, which no later update changes,
    // a text that contains the one before is sought only among the rows it left.
    std::vector<RowChange> search(std::string_view text, size_t entries, bool formsFinal);

    const std::string &text() const { return _text; }
    size_t rowCount() const { return _rows.size(); }
    size_t entryOfRow(size_t row) const { return _rows.at(row); }
    std::optional<size_t> rowOfEntry(size_t entry) const;

private:
    SearchIndex _forms;
    std::string _text;
    std::vector<uint32_t> _rows; // ascending entry positions
    bool _searchedFinal = false; // the rows come from final forms
};

} // namespace inputs
