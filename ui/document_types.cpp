#include "ui/document_types.h"

#include "archives/biff_data.h"

#include <QFile>
#include <QFileInfo>

namespace ui {

QString documentTypeForFile(const QString &path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"acm" || extension == u"ogg") return kACMType;
    if (extension == u"wav") return kWAVType;
    if (extension == u"mus") return kMUSType;
    if (extension == u"bif" || extension == u"biff" || extension == u"cbf") return kBIFFType;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray head = file.read(4);
    if (BIFFData::hasSignature({reinterpret_cast<const uint8_t *>(head.constData()),
                                static_cast<size_t>(head.size())}))
        return kBIFFType;
    if (head.startsWith("\x97\x28\x03") || head == "OggS") return kACMType;
    if (head == "WAVC") return kWAVType;
    return {};
}

} // namespace ui
