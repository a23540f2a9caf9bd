#include "archives/tlk_data.h"

#include "archives/key_data.h"
#include "archives/paths.h"
#include "archives/reasons.h"
#include "archives/utf8.h"
#include "base/files.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <span>

namespace {

constexpr size_t kHeaderSize = 18;
constexpr size_t kEntrySize = 26;

struct Registry {
    std::recursive_mutex mutex;
    std::map<std::string, std::shared_ptr<TLKData>> tables;
};

// Never destroyed: a loader thread may still be parsing while the process exits.
Registry &gTLKData() {
    static Registry *registry = new Registry;
    return *registry;
}

} // namespace

std::shared_ptr<TLKData> TLKData::fromFile(const std::string &path, bool loading) {
    auto bytes = base::readFile(path);
    std::shared_ptr<TLKData> table =
        initWithData(bytes ? base::makeBytes(std::move(*bytes)) : nullptr);
    if (!bytes) table->_readFailure = base::Failure(bytes.failure().text, path);
    if (loading) table->setData();
    return table;
}

std::shared_ptr<TLKData> TLKData::TLKDataForFile(const std::string &path, bool loading,
                                                 KEYData *key) {
    Registry &registry = gTLKData();
    std::lock_guard guard(registry.mutex);
    if (key) {
        if (auto localized = key->pathForLocalizedFileName(std::nullopt, "tlk")) {
            auto table = fromFile(*localized, loading);
            registry.tables[path] = table;
            return table;
        }
    }
    for (std::string dir = paths::parent(path);;) {
        if (auto it = registry.tables.find(dir); it != registry.tables.end()) return it->second;
        if (std::string file = paths::join(dir, "dialog.tlk"); paths::isNonDirectory(file)) {
            auto table = fromFile(file, loading);
            registry.tables[dir] = table;
            return table;
        }
        std::string up = paths::parent(dir);
        if (up == dir) return nullptr;
        dir = std::move(up);
    }
}

void TLKData::forgetRegistered() {
    Registry &registry = gTLKData();
    std::lock_guard guard(registry.mutex);
    registry.tables.clear();
}

std::unique_ptr<TLKData> TLKData::initWithData(base::Bytes data) {
    return std::unique_ptr<TLKData>(new TLKData(std::move(data)));
}

base::Status TLKData::setData() {
    if (!claimParse()) return {};
    base::Status read = _readFailure ? base::Status(*_readFailure)
                                     : base::Failure(archives::reason("__STRING_TABLE_EMPTY__"));
    if (_data) {
        const std::span<const uint8_t> d(*_data);
        const auto count = base::readU32LE(d, 10);
        const auto textArea = base::readU32LE(d, 14);
        read = textArea ? base::Status()
                        : base::Failure(archives::reason("__STRING_TABLE_HEADER_CUT__"));
        if (count && textArea) {
            {
                std::lock_guard guard(lock());
                _offset = *textArea;
                const uint64_t room = d.size() - std::min(d.size(), kHeaderSize);
                _strings.reserve(std::min<uint64_t>(*count, room / kEntrySize));
            }
            const double n = *count;
            for (uint32_t i = 0; i < *count; ++i) {
                const uint64_t at = kHeaderSize + uint64_t{kEntrySize} * i;
                const auto textOffset = base::readU32LE(d, at + 18);
                const auto length = base::readU32LE(d, at + 22);
                if (!textOffset || !length) break;
                const auto *raw = reinterpret_cast<const char *>(d.data() + at + 2);
                const auto *nul = static_cast<const char *>(std::memchr(raw, 0, 8));
                const std::string_view name(raw, nul ? static_cast<size_t>(nul - raw) : 8);
                std::optional<std::string> snd;
                if (!name.empty() && isValidUTF8(name)) snd.emplace(name);
                std::lock_guard guard(lock());
                if (snd) _resNames[*snd] = i;
                _strings.emplace_back(std::move(snd), *textOffset + _offset, *length);
                setLoaded(i / n);
            }
        }
    }
    setLoaded(1.0);
    return read;
}

std::optional<std::string> TLKData::stringAtIndex(uint32_t i) const {
    std::lock_guard guard(lock());
    if (i >= _strings.size()) return std::nullopt;
    const TLKString &entry = _strings[i];
    if (entry.length() == 0) return std::string();
    if (!base::inBounds(*_data, entry.offset(), entry.length())) return std::nullopt;
    const std::string_view text(reinterpret_cast<const char *>(_data->data()) + entry.offset(),
                                entry.length());
    if (!isValidUTF8(text)) return std::nullopt;
    return std::string(text);
}

std::optional<uint32_t> TLKData::indexOfResName(const std::optional<std::string> &name) const {
    if (!name) return std::nullopt;
    std::lock_guard guard(lock());
    auto it = _resNames.find(*name);
    if (it == _resNames.end()) return std::nullopt;
    return it->second;
}
