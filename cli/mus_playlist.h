#pragma once

// A MUS playlist as the playlist script resolves it, for the commands: the script's refusals
// become input Failures naming the file.

#include "mus/playlist.h"

#include <QByteArray>
#include <QString>

namespace cli {

using mus::Playlist;

// Runs the script "mus.py" among the resources on the playlist's full path. Throws an input
// Failure naming the file when the script cannot run, refuses the file, or prints no playlist.
Playlist resolveMusPlaylist(const QString &musPath);

// The script's XML property list; throws an input Failure (naming musPath) without "files".
Playlist parseMusOutput(const QByteArray &xml, const QString &musPath);

} // namespace cli
