/*
 * Types a file by its extension and looks inside only when the extension is not a known one, so a
 * known extension wins over the contents. An unreadable file gives the same null string as an
 * unrecognised one.
 */
#include "ui/document_types.h"

#include "archives/biff_data.h"
#include "base/files.h"
#include "file_names/file_names.h"

#include <QFileInfo>

#include <string_view>

namespace ui {

QString documentTypeForFile(const QString &path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"acm" || extension == u"ogg") return kACMType;
    if (extension == u"wav") return kWAVType;
    if (extension == u"mus") return kMUSType;
    if (extension == u"bif" || extension == u"biff" || extension == u"cbf") return kBIFFType;

    const base::Result<std::vector<uint8_t>> read = base::readFile(file_names::toBytes(path), 4);
    if (!read) return {};
    if (BIFFData::hasSignature(*read)) return kBIFFType;
    const std::string_view head(reinterpret_cast<const char *>(read->data()), read->size());
    // The ACM signature is three bytes, so it is matched as a prefix; the four-byte marks must
    // equal everything read, and a shorter file cannot match them.
    if (head.starts_with("\x97\x28\x03") || head == "OggS") return kACMType;
    if (head == "WAVC") return kWAVType;
    return {};
}

} // namespace ui
