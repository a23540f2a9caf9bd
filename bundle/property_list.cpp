#include "bundle/property_list.h"

#include "base/files.h"
#include "bundle/reasons.h"

#include <QDateTime>
#include <QFile>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace bundle {
namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistFree>;

struct CFree {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Malloced = std::unique_ptr<T, CFree>;

// Seconds from the Unix epoch to the property-list epoch, 2001-01-01 00:00:00 UTC.
constexpr qint64 kPlistEpoch = 978307200;

// Deeper than any list this program reads; the conversion recurses once per level, so a hostile
// file nested a hundred thousand levels deep would otherwise overflow the stack.
constexpr int kMaxDepth = 64;

// None when the list nests deeper than kMaxDepth.
std::optional<QVariant> toVariant(plist_t node, int depth = 0) {
    if (depth > kMaxDepth) return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter rawIter = nullptr;
        plist_dict_new_iter(node, &rawIter);
        Malloced<void> iter(rawIter);
        for (;;) {
            char *rawKey = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, rawIter, &rawKey, &value);
            Malloced<char> key(rawKey);
            if (!value) break;
            std::optional<QVariant> item = toVariant(value, depth + 1);
            if (!item) return std::nullopt;
            map.insert(QString::fromUtf8(key.get()), *item);
        }
        return map;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i) {
            std::optional<QVariant> item = toVariant(plist_array_get_item(node, i), depth + 1);
            if (!item) return std::nullopt;
            list.append(*item);
        }
        return list;
    }
    case PLIST_STRING: {
        // By pointer and length: libplist asserts when a string holds a NUL and is copied out.
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        return QString::fromUtf8(text, text ? static_cast<qsizetype>(length) : 0);
    }
    case PLIST_UINT: {
        // Negative integers come back as their two's complement.
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return static_cast<qint64>(v);
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return v;
    }
    case PLIST_BOOLEAN: {
        uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return v != 0;
    }
    case PLIST_DATA: {
        char *raw = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &raw, &length);
        Malloced<char> data(raw);
        return QByteArray(data.get(), static_cast<qsizetype>(length));
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return QDateTime::fromMSecsSinceEpoch((kPlistEpoch + sec) * 1000 + usec / 1000, Qt::UTC);
    }
    default:
        return QVariant();
    }
}

} // namespace

std::optional<QVariant> readPropertyList(const QByteArray &bytes) {
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    plist_t parsed = nullptr;
    // XML only: libplist's binary reader keeps dictionary keys that hold a NUL, and reading
    // such a key back aborts the process. Every list this program reads is XML.
    plist_from_xml(bytes.constData(), static_cast<uint32_t>(bytes.size()), &parsed);
    Plist root(parsed);
    if (!root) return std::nullopt;
    return toVariant(root.get());
}

base::Result<QVariantMap> readDictionary(const QString &path) {
    const std::string name = QFile::encodeName(path).toStdString();
    const base::Result<std::vector<uint8_t>> bytes = base::readFile(name);
    if (!bytes) return base::Failure(bytes.failure().text, name);
    const std::optional<QVariant> root = readPropertyList(QByteArray::fromRawData(
        reinterpret_cast<const char *>(bytes->data()), static_cast<qsizetype>(bytes->size())));
    if (!root) return base::Failure(reason("__PLIST_UNREADABLE__"), name);
    if (root->typeId() != QMetaType::QVariantMap)
        return base::Failure(reason("__PLIST_NOT_A_DICTIONARY__"), name);
    return root->toMap();
}

} // namespace bundle
