#pragma once

// A MUS playlist as the playlist script resolves it: the sound files in playing order, one
// ending per file (or none at all), and the entry where play resumes when looping.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

struct MusPlaylist {
    std::vector<std::string> files;
    // Empty when the playlist has no endings; else one per file, "" for a file without one.
    std::vector<std::string> epilogues;
    int64_t loop = 0;
};

// Runs the script "mus.py" among the resources on the playlist's full path. Throws an input
// Failure naming the file when the script cannot run, refuses the file, or prints no playlist.
MusPlaylist resolveMusPlaylist(const QString &musPath);

// The script's XML property list; throws an input Failure (naming musPath) without "files".
MusPlaylist parseMusOutput(const QByteArray &xml, const QString &musPath);

} // namespace cli
