#pragma once

// A game's folder as a real installation spells it: names in any letter case ("DATA/Sounds.BIF"
// for the index's "data:sounds.bif", "CD1", "Override"), looked up as the games do, without
// regard to case, the exact spelling preferred.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inputs {

// The folders below a game's that the catalog reads and writes.
inline constexpr char kOverrideFolder[] = "override";
inline constexpr char kMusicFolder[] = "music";
// Skaldwick's own, which the games do not read: what a replacement put aside.
inline constexpr char kBackupFolder[] = "skaldwick-backup";

// The names in folders, listed once each: a game's hundreds of archives share a few folders.
class FolderListings {
public:
    // Sorted by name; empty for what is no folder.
    const std::vector<std::string> &names(const std::string &dir);

private:
    std::map<std::string, std::vector<std::string>> _names;
};

// The path below dir that relative ("/" between components) names, each component found without
// regard to case (the exact spelling tried first); none when nothing there fits. Listings, when
// given, keep what was listed for the next lookups.
std::optional<std::string> findIgnoringCase(const std::string &dir, std::string_view relative,
                                            FolderListings *listings = nullptr);

// The game's KEY index: path itself when it names one, else the first file of the folder, in name
// order, whose extension is "key" in any letter case. None when there is none.
std::optional<std::string> findKeyFile(const std::string &path);

} // namespace inputs
