#pragma once

// The names and texts of one archive's entries: each name from the game's KEY index by the
// archive's path and the entry's file index, each text from the game's string table by that
// name. Both grow while the document's loader thread parses them; an absent index or table
// gives none.
//
// For the search it keeps every entry's name and text in search form, folded once and folded
// again only when the index or the table gives another name or string index for the entry (a
// later resource may rename an entry while the index is parsed). Once both are parsed nothing
// can change any more, and an entry folded then is not looked up again: searching as the user
// types compares folded texts only. Main thread only.

#include "browse/text_search.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KEYData;
class TLKData;

class BIFFEntryTexts {
public:
    BIFFEntryTexts() = default;
    BIFFEntryTexts(KEYData *key, std::shared_ptr<TLKData> tlk, std::string archivePath);

    KEYData *key() const { return _key; }
    TLKData *tlk() const { return _tlk.get(); }
    const std::string &archivePath() const { return _path; }

    std::optional<std::string> resourceName(uint32_t fileIndex) const;
    std::optional<uint32_t> indexOfResName(const std::optional<std::string> &name) const;
    std::optional<std::string> stringAtIndex(uint32_t index) const;

    // The search rule for the entry at position with that file index: an entry without a name
    // never matches; otherwise its name or the text its name leads to contains the query.
    bool entryMatches(size_t position, uint32_t fileIndex, const browse::SearchQuery &query);

    // Room for the folded forms of that many entries.
    void reserve(size_t entries) { _folded.reserve(entries); }

private:
    struct Folded {
        std::optional<std::string> name; // what nameKey was folded from
        QString nameKey;
        std::optional<uint32_t> textIndex; // the string index textKey was folded from
        QString textKey;
        bool settled = false; // looked up after both were parsed: final
    };

    // Looks the entry up again, folding what differs from before.
    void refresh(Folded &folded, uint32_t fileIndex);

    KEYData *_key = nullptr;
    std::shared_ptr<TLKData> _tlk;
    std::string _path;
    std::vector<Folded> _folded; // by entry position
};
