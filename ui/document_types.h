#pragma once

// The document type names and how a file is typed.

#include <QString>

namespace ui {

inline const QString kACMType = QStringLiteral("__ACM__");   // ACM or Ogg Vorbis sound
inline const QString kWAVType = QStringLiteral("__WAV__");   // ACM behind a WAVC header
inline const QString kMUSType = QStringLiteral("__MUS__");   // MUS playlist
inline const QString kBIFFType = QStringLiteral("__BIFF__"); // BIFF archive, any form
inline const QString kGameType = QStringLiteral("__GAME__"); // a game: its folder or KEY index

// By the input layer's one look at the file (inputs::sniff): an ACM or Ogg sound is ACM, a WAVC
// one WAV, a playlist MUS, an archive BIFF, a game (its KEY index, or the folder that holds it)
// GAME. A null string when nothing fits.
QString documentTypeForFile(const QString &path);

} // namespace ui
