#include "localization/strings_table.h"

#include <QFile>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace localization {
namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistFree>;

struct CFree {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Malloced = std::unique_ptr<T, CFree>;

} // namespace

std::optional<StringsTable> readStringsTable(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray xml = file.readAll();
    if (xml.isEmpty() || xml.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;

    plist_t parsed = nullptr;
    plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &parsed);
    Plist root(parsed);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;

    StringsTable table;
    plist_dict_iter rawIter = nullptr;
    plist_dict_new_iter(root.get(), &rawIter);
    Malloced<void> iter(rawIter);
    for (;;) {
        char *rawKey = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(root.get(), rawIter, &rawKey, &value);
        Malloced<char> key(rawKey);
        if (!value) break;
        if (plist_get_node_type(value) != PLIST_STRING) continue;
        // By pointer and length: libplist asserts when a string holding a NUL is copied out.
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(value, &length);
        table.insert(QString::fromUtf8(key.get()),
                     QString::fromUtf8(text, text ? static_cast<qsizetype>(length) : 0));
    }
    return table;
}

} // namespace localization
