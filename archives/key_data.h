#pragma once

// The game's KEY index: names the sound entries of every archive of a game directory, and finds
// the game's localized-language directory ("lang/<code>_<REGION>") beside the KEY file.

#include "archives/parse_progress.h"
#include "base/bytes.h"
#include "base/result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

class KEYData : public ParseProgress {
public:
    // The index that serves the archive at path: a registered one for the path or a directory
    // above it, else one made for the first "*.key" file found climbing from the path upwards.
    // The registry owns every object for the life of the process and never replaces one, so the
    // pointer stays valid; null when no KEY file is found. With loading a new object is parsed
    // at once on the calling thread. Safe to call from any thread.
    static KEYData *KEYDataForFile(const std::string &path, bool loading);
    // Drops every registered index, so that a program laying out many game folders in one process
    // (a fuzz target) keeps nothing per folder. No pointer handed out before may be used after it,
    // and no parse may be running.
    static void forgetRegistered();

    // Reads the file whole; an unreadable file gives an object that never parses (loaded 0.0).
    static std::unique_ptr<KEYData> initWithPath(const std::string &path, bool loading);

    // Parses the index once; later calls, and calls while it runs, return at once and succeed.
    // Fails, naming the file, when it could not be read (loaded stays 0.0) or is too short for
    // its header (loaded 1.0); damage that merely leaves names out does not fail.
    base::Status setData();

    // The name of entry index of the archive at path (compared without regard to case), as far
    // as the parse has come.
    std::optional<std::string> resourceNameForPath(const std::string &path, uint32_t index) const;

    // Every name the parse has given so far: the archive's path (lower-cased, as the names are
    // looked up by), the entry's file index and the name. Under the object's lock; visit must not
    // call back into it.
    void forEachName(const std::function<void(const std::string &archivePath, uint32_t index,
                                              const std::string &name)> &visit) const;

    // The first file (or directory) below the localized directory, in name order, whose base name
    // and extension match the given ones without regard to case; an absent part matches anything.
    std::optional<std::string> pathForLocalizedFileName(const std::optional<std::string> &base,
                                                        const std::optional<std::string> &ext);

    // Settles the localized directory from the preferred languages, once for the object's life.
    void findLocalizedDirectory();

    const std::string &path() const { return _path; }
    // The localized directory once found; absent before the first lookup and when there is none.
    std::optional<std::string> localizedDirectory() const;

private:
    explicit KEYData(std::string path);

    base::Bytes _data;
    std::optional<base::Failure> _readFailure;
    std::string _path;
    std::optional<std::string> _locDir;
    // Lower-cased archive path -> file index -> resource name.
    std::unordered_map<std::string, std::unordered_map<uint32_t, std::string>> _biffs;
    bool _noLoc = false;
};
