/*
 * Resolves names against folder listings instead of asking the file system for a spelling. The
 * lookup takes one component per call and recurses into each matching name until a branch reaches
 * the end of the path. A caller that shares one listing cache across lookups sees the folders as
 * they were first listed.
 */
#include "inputs/game_folder.h"

#include "archives/paths.h"

namespace inputs {

const std::vector<std::string> &FolderListings::names(const std::string &dir) {
    auto [at, added] = _names.try_emplace(dir);
    // An empty listing is kept too, so a folder made later stays unseen by this object.
    if (added) at->second = paths::sortedEntries(dir);
    return at->second;
}

std::optional<std::string> findIgnoringCase(const std::string &dir, std::string_view relative,
                                            FolderListings *listings) {
    // Runs at every level, so "a//./b" resolves as "a/b" and a leading slash still stays below
    // dir.
    while (relative.starts_with('/') || relative.starts_with("./"))
        relative.remove_prefix(relative.starts_with('/') ? 1 : 2);
    if (relative.empty()) return dir;
    const size_t slash = relative.find('/');
    const std::string_view part = relative.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
    // The exact spelling first, then the others in name order: a folder may hold "data" and
    // "DATA", and what is sought lies in only one of them.
    std::vector<std::string> candidates;
    // Owns the names when there is no cache; the reference below binds to it without a copy.
    std::vector<std::string> listed;
    const std::vector<std::string> &names =
        listings ? listings->names(dir) : (listed = paths::sortedEntries(dir));
    for (const std::string &name : names) {
        if (name == part)
            candidates.insert(candidates.begin(), name);
        else if (paths::equalsIgnoringCase(name, part))
            candidates.push_back(name);
    }
    // For "data/x.bif" with x.bif only in "DATA", the "data" branch returns none and the loop goes
    // on to "DATA".
    for (const std::string &name : candidates)
        if (std::optional<std::string> found =
                findIgnoringCase(paths::join(dir, name), rest, listings))
            return found;
    return std::nullopt;
}

std::optional<std::string> findKeyFile(const std::string &path) {
    const auto isKey = [](const std::string &file) {
        // The second test passes over a folder named like "old.key".
        return paths::equalsIgnoringCase(paths::extension(file), "key") &&
               paths::isNonDirectory(file);
    };
    if (!paths::isDirectory(path)) return isKey(path) ? std::optional(path) : std::nullopt;
    for (const std::string &name : paths::sortedEntries(path))
        if (isKey(paths::join(path, name))) return paths::join(path, name);
    return std::nullopt;
}

} // namespace inputs
