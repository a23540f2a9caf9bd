// The property-list readers on arbitrary bytes: the settings defaults, the MUS script's output in
// the documents and the generic reader (bundle::readPropertyList), the string tables
// (localization::readStringsTable, read from a file) and the MUS script's output as both programs
// take it (mus::playlistFromScriptOutput). All three read XML with libplist, so
// they must agree about the same bytes; binary lists are refused by all of them.

#include "bundle/property_list.h"
#include "fuzz/check.h"
#include "localization/strings_table.h"
#include "mus/playlist.h"

#include <unistd.h>

#include <QFile>
#include <QVariant>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using fuzz::require;

std::string gDir;
QString gTable;

// Visits every value, as the settings and the documents do when they read one.
size_t walk(const QVariant &value) {
    size_t n = 1;
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) n += walk(*it);
    } else if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant &item : value.toList()) n += walk(item);
    } else {
        (void)value.toString();
        (void)value.toFloat();
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    char tmpl[] = "/tmp/fuzz_plist.XXXXXX";
    require(mkdtemp(tmpl) != nullptr, "cannot make a private folder");
    gDir = tmpl;
    gTable = QString::fromStdString(gDir + "/Localizable.strings");
    std::atexit([] { std::filesystem::remove_all(gDir); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const fuzz::HeapBound bound(size, 64, 4ull << 20);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QVariant> any = bundle::readPropertyList(bytes);
    if (any) walk(*any);

    {
        QFile file(gTable);
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    file.write(bytes) == bytes.size(),
                "cannot write the table file");
    }
    const std::optional<localization::StringsTable> table = localization::readStringsTable(gTable);

    const bool binary = size >= 8 && std::memcmp(data, "bplist00", 8) == 0;
    require(!binary || !any, "the generic reader took a binary list");
    {
        const bool dict = any && any->typeId() == QMetaType::QVariantMap;
        require(table.has_value() == dict, "the two readers disagree about a dictionary");
        if (table) {
            const QVariantMap map = any->toMap();
            for (auto it = table->begin(); it != table->end(); ++it)
                require(map.value(it.key()).toString() == it.value(), "a table text differs");
        }
    }

    const base::Result<mus::Playlist> playlist =
        mus::playlistFromScriptOutput({reinterpret_cast<const char *>(data), size}, {}, "fuzz.mus");
    if (playlist) {
        require(!binary, "the MUS reader took a binary list");
        require(any && any->typeId() == QMetaType::QVariantMap, "a playlist from no dictionary");
        const QVariantMap root = any->toMap();
        require(root.value("files").toList().size() == qsizetype(playlist->files->size()),
                "the playlist's file count");
        require(playlist->epilogues.empty() || root.value("epilogues").toList().size() ==
                                                   qsizetype(playlist->epilogues.size()),
                "the playlist's epilogue count");
    } else {
        require(playlist.failure().file == "fuzz.mus", "a refusal that does not name the file");
    }
    return 0;
}
