/*
 * Maps the kind that inputs::sniff finds in a file to the document type that opens it, with two
 * sound kinds sharing one type.
 */
#include "ui/document_types.h"

#include "file_names/file_names.h"
#include "inputs/input_kind.h"

namespace ui {

QString documentTypeForFile(const QString &path) {
    const base::Result<inputs::InputKind> kind = inputs::sniff(file_names::toBytes(path));
    // A failed look reads like an unknown kind: both give a null string.
    if (!kind) return {};
    switch (*kind) {
    case inputs::InputKind::ACM:
    case inputs::InputKind::Vorbis:
        return kACMType;
    case inputs::InputKind::WAVC:
        return kWAVType;
    case inputs::InputKind::Playlist:
        return kMUSType;
    case inputs::InputKind::Archive:
        return kBIFFType;
    case inputs::InputKind::Game:
        return kGameType;
    case inputs::InputKind::Unknown:
        break;
    }
    return {};
}

} // namespace ui
