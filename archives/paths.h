#pragma once

// Path texts as the game files spell them: "/" separated, last component, extension, parent.
// Kept as strings (not std::filesystem::path) because the registries compare them exactly.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace paths {

// "/a/b.bif" -> "/a", "/a" -> "/", "/" -> "/", "b.bif" -> "".
std::string parent(std::string_view path);
// One "/" between the two; an empty side leaves the other as it is.
std::string join(std::string_view left, std::string_view right);
// "/a/b.bif" -> "b.bif"; trailing slashes are ignored.
std::string lastComponent(std::string_view path);
// Text after the last "." of the last component ("" when none; a leading dot starts no extension).
std::string extension(std::string_view path);
// The last component without its extension.
std::string stem(std::string_view path);

std::string lowerASCII(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);

// Filesystem queries that never throw; a failure reads as "no".
bool isDirectory(const std::string &path);
bool isNonDirectory(const std::string &path);
// Names in a directory, sorted so that lookups give the same answer every time.
std::vector<std::string> sortedEntries(const std::string &dir);
// Everything below dir, depth first, each level sorted by name, as paths relative to dir.
// Symbolic links to directories are reported but not entered. Stops when visit returns true.
void walkSorted(const std::string &dir, const std::function<bool(const std::string &)> &visit);

} // namespace paths
