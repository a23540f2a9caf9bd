/*
 * Takes apart and joins '/'-separated paths as plain text, and answers a few questions about the
 * disk. The text functions never touch the file system, so they work for paths that do not exist.
 * The disk functions pass an error_code, so a file system error comes out as false or a shorter
 * list and not as an exception. walkSorted visits a tree through walkLevel, which recurses over
 * sortedEntries.
 */
#include "archives/paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace paths {
namespace {

// A lone "/" is kept, so the root never turns into the empty path.
std::string_view stripTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

// Leaves bytes outside A to Z alone, whatever the locale, so UTF-8 sequences stay intact.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Returns true when the visitor asked to stop.
bool walkLevel(const std::string &dir, const std::string &prefix,
               const std::function<bool(const std::string &)> &visit) {
    for (const std::string &name : sortedEntries(dir)) {
        std::string relative = prefix.empty() ? name : prefix + "/" + name;
        // A directory is visited before its contents.
        if (visit(relative)) return true;
        std::string full = join(dir, name);
        std::error_code ec;
        // symlink_status does not follow links: a linked directory is visited but not entered, so
        // a link cycle cannot recurse without end.
        if (fs::is_directory(fs::symlink_status(full, ec)) && walkLevel(full, relative, visit))
            return true;
    }
    return false;
}

} // namespace

// "/a/b/" gives "/a", "/a" gives "/" and "a" gives "". Both "/" and "" are their own parents,
// which loops climbing upwards rely on to stop.
std::string parent(std::string_view path) {
    path = stripTrailingSlashes(path);
    if (path == "/") return "/";
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return "";
    if (slash == 0) return "/";
    return std::string(stripTrailingSlashes(path.substr(0, slash)));
}

// An absolute right side still lands below left: "/a" and "/b" give "/a/b". An empty side adds no
// slash.
std::string join(std::string_view left, std::string_view right) {
    while (!right.empty() && right.front() == '/') right.remove_prefix(1);
    if (right.empty()) return std::string(left);
    left = stripTrailingSlashes(left);
    if (left.empty()) return std::string(right);
    std::string out(left);
    if (out.back() != '/') out += '/';
    out += right;
    return out;
}

std::string lastComponent(std::string_view path) {
    path = stripTrailingSlashes(path);
    if (path == "/") return "/";
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string extension(std::string_view path) {
    std::string last = lastComponent(path);
    size_t dot = last.rfind('.');
    // A leading dot starts a hidden name, not an extension: ".key" has none, and stem returns it
    // whole.
    if (dot == std::string::npos || dot == 0) return "";
    return last.substr(dot + 1);
}

std::string stem(std::string_view path) {
    std::string last = lastComponent(path);
    size_t dot = last.rfind('.');
    if (dot == std::string::npos || dot == 0) return last;
    return last.substr(0, dot);
}

std::string lowerASCII(std::string_view text) {
    std::string out(text);
    for (char &c : out) c = lower(c);
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal is given no end for b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool isDirectory(const std::string &path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool isNonDirectory(const std::string &path) {
    std::error_code ec;
    auto st = fs::status(path, ec);
    // True for anything that exists and is not a directory, devices and pipes included; links are
    // followed.
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

std::vector<std::string> sortedEntries(const std::string &dir) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    // An error while reading ends the loop, and the names gathered so far are returned.
    for (; !ec && it != end; it.increment(ec)) names.push_back(it->path().filename().string());
    // Directory order is unspecified; sorting by byte value makes the first match repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

void walkSorted(const std::string &dir, const std::function<bool(const std::string &)> &visit) {
    walkLevel(dir, "", visit);
}

} // namespace paths
