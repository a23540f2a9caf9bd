#pragma once

// The document type names and how a file is typed.

#include <QString>

namespace ui {

inline const QString kACMType = QStringLiteral("__ACM__");   // ACM or Ogg Vorbis sound
inline const QString kWAVType = QStringLiteral("__WAV__");   // ACM behind a WAVC header
inline const QString kMUSType = QStringLiteral("__MUS__");   // MUS playlist
inline const QString kBIFFType = QStringLiteral("__BIFF__"); // BIFF archive, any form

// By extension (letter case ignored): .acm and .ogg are ACM, .wav WAV, .mus MUS, .bif, .biff and
// .cbf BIFF. A file with another name is typed by its first bytes: "BIFF", "BIF " or "BIFC" is
// an archive, the ACM signature 97 28 03 or "OggS" an ACM, "WAVC" a WAV. A null string when
// nothing fits.
QString documentTypeForFile(const QString &path);

} // namespace ui
