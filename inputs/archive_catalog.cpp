#include "inputs/archive_catalog.h"

#include "archives/biff_data.h"
#include "archives/key_data.h"
#include "archives/tlk_data.h"
#include "base/files.h"
#include "inputs/reasons.h"

#include <QString>

#include <filesystem>
#include <mutex>
#include <numeric>
#include <thread>

namespace inputs {

// What the loader shares with its catalog: the index and table it found, and the observer, which
// the catalog takes back when it goes.
struct ArchiveCatalog::Loader {
    std::mutex mutex;       // guards what the lookups found
    KEYData *key = nullptr; // owned by its registry
    std::shared_ptr<TLKData> tlk;
    bool found = false; // the lookups are done

    // A lock of its own, so that the observer may ask the catalog for its progress.
    std::mutex observerMutex;
    Observer changed;

    bool started = false; // the catalog's thread only
    std::promise<void> ended;

    void notify() {
        std::lock_guard guard(observerMutex);
        if (changed) changed();
    }
};

struct ArchiveCatalog::Sources {
    KEYData *key = nullptr;
    std::shared_ptr<TLKData> tlk;
    bool found = false;
};

namespace {

std::function<void(ArchiveCatalog::LoadStep)> &loaderStep() {
    static auto *step = new std::function<void(ArchiveCatalog::LoadStep)>;
    return *step;
}

} // namespace

void ArchiveCatalog::runLoader(const std::shared_ptr<Loader> &loader,
                               const std::string &archivePath,
                               const std::function<void(LoadStep)> &beforeParse) {
    KEYData *key = KEYData::KEYDataForFile(archivePath, false);
    std::shared_ptr<TLKData> tlk = TLKData::TLKDataForFile(archivePath, false, key);
    {
        std::lock_guard guard(loader->mutex);
        loader->key = key;
        loader->tlk = tlk;
        loader->found = true;
    }
    if (key && key->loaded() != 1.0) {
        if (beforeParse) beforeParse(LoadStep::Index);
        key->setData();
        loader->notify();
    }
    if (tlk && tlk->loaded() != 1.0) {
        if (beforeParse) beforeParse(LoadStep::Strings);
        tlk->setData();
    }
    loader->notify();
}

ArchiveCatalog::Opened ArchiveCatalog::open(const std::string &path) {
    base::Result<std::vector<uint8_t>> read = base::readFile(path);
    if (!read) return base::Failure(read.failure().text, path);
    return open(path, base::makeBytes(std::move(*read)));
}

ArchiveCatalog::Opened ArchiveCatalog::open(const std::string &path, base::Bytes bytes) {
    auto data = std::make_unique<BIFFData>();
    const base::Status read = data->setData(std::move(bytes));
    if (data->strings().empty()) {
        std::shared_ptr<const base::Failure> cause;
        if (!read) cause = std::make_shared<base::Failure>(read.failure().text, path);
        return base::Failure(reason("__ARCHIVE_NO_SOUNDS__"), path, std::move(cause));
    }
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) absolute = path;
    return std::unique_ptr<ArchiveCatalog>(
        new ArchiveCatalog(path, absolute.lexically_normal().string(), std::move(data)));
}

ArchiveCatalog::ArchiveCatalog(std::string path, std::string absolutePath,
                               std::unique_ptr<BIFFData> data)
    : _path(std::move(path)), _archivePath(std::move(absolutePath)), _data(std::move(data)),
      _loader(std::make_shared<Loader>()) {
    _search.resize(size());
    _rows.resize(size());
    std::iota(_rows.begin(), _rows.end(), 0u);
}

ArchiveCatalog::~ArchiveCatalog() {
    std::lock_guard guard(_loader->observerMutex);
    _loader->changed = nullptr;
}

void ArchiveCatalog::setLoaderStep(std::function<void(LoadStep)> step) {
    loaderStep() = std::move(step);
}

void ArchiveCatalog::startLoading(Observer changed) {
    if (_loader->started) return;
    _loader->started = true;
    _loader->changed = std::move(changed);
    _loaderEnded = _loader->ended.get_future().share();
    std::thread([loader = _loader, path = _archivePath, step = loaderStep()] {
        runLoader(loader, path, step);
        loader->ended.set_value();
    }).detach();
}

void ArchiveCatalog::load() {
    if (_loader->started) {
        _loaderEnded.wait();
        return;
    }
    _loader->started = true;
    _loaderEnded = _loader->ended.get_future().share();
    runLoader(_loader, _archivePath, loaderStep());
    _loader->ended.set_value();
}

ArchiveCatalog::Sources ArchiveCatalog::sources() const {
    std::lock_guard guard(_loader->mutex);
    return {_loader->key, _loader->tlk, _loader->found};
}

double ArchiveCatalog::progress() const {
    const Sources s = sources();
    if (!s.found) return 0.0;
    return ((s.key ? s.key->loaded() : 1.0) + (s.tlk ? s.tlk->loaded() : 1.0)) / 2;
}

size_t ArchiveCatalog::size() const {
    return _data->strings().size();
}

ArchiveCatalog::Entry ArchiveCatalog::entry(size_t i) const {
    const BIFFFile &file = _data->strings().at(i);
    return {file.loc(), file.off(), file.len()};
}

std::optional<std::string> ArchiveCatalog::name(size_t i) const {
    const Sources s = sources();
    if (!s.key) return std::nullopt;
    return s.key->resourceNameForPath(_archivePath, entry(i).fileIndex());
}

std::optional<std::string> ArchiveCatalog::text(size_t i) const {
    const Sources s = sources();
    if (!s.tlk) return std::nullopt;
    const std::optional<uint32_t> n = s.tlk->indexOfResName(name(i));
    return n ? s.tlk->stringAtIndex(*n) : std::nullopt;
}

std::optional<std::string> ArchiveCatalog::selectedText(size_t i) const {
    const std::optional<std::string> named = name(i);
    if (!named || named->empty()) return std::string();
    const Sources s = sources();
    const std::optional<uint32_t> n = s.tlk ? s.tlk->indexOfResName(named) : std::nullopt;
    if (!n) return std::string();
    return s.tlk->stringAtIndex(*n);
}

base::Bytes ArchiveCatalog::bytes(size_t i) const {
    return _data->dataAtIndex(static_cast<uint32_t>(i));
}

std::optional<size_t> ArchiveCatalog::findName(std::string_view wanted) const {
    const QString caseless =
        QString::fromUtf8(wanted.data(), static_cast<qsizetype>(wanted.size()));
    std::optional<size_t> found;
    for (size_t i = 0; i < size(); ++i) {
        const std::optional<std::string> named = name(i);
        if (!named) continue;
        if (*named == wanted) return i;
        if (!found && QString::fromStdString(*named).compare(caseless, Qt::CaseInsensitive) == 0)
            found = i;
    }
    return found;
}

void ArchiveCatalog::refreshSearchForms() {
    if (_searchSettled) return;
    const Sources s = sources();
    // Read before the lookups: what they give once both parses have ended stays so.
    const bool settled =
        s.found && (!s.key || s.key->loaded() >= 1.0) && (!s.tlk || s.tlk->loaded() >= 1.0);
    const auto readText = [&s](uint32_t n) { return s.tlk->stringAtIndex(n); };
    for (size_t i = 0; i < size(); ++i) {
        std::optional<std::string> named =
            s.key ? s.key->resourceNameForPath(_archivePath, entry(i).fileIndex()) : std::nullopt;
        const std::optional<uint32_t> n = s.tlk ? s.tlk->indexOfResName(named) : std::nullopt;
        _search.update(i, std::move(named), n, readText);
    }
    _searchSettled = settled;
}

std::vector<RowChange> ArchiveCatalog::setSearchText(std::string_view text) {
    // Once nothing changes any more, a longer text can only leave fewer of the rows shown.
    const bool narrowing =
        _searchSettled && !_searchText.empty() && SearchIndex::narrows(text, _searchText);
    std::vector<uint32_t> rows;
    if (text.empty()) {
        rows.resize(size());
        std::iota(rows.begin(), rows.end(), 0u);
    } else {
        refreshSearchForms();
        rows = _search.matching(text, narrowing ? &_rows : nullptr);
    }
    _searchText = text;
    std::vector<RowChange> changes = rowChanges(_rows, rows);
    _rows = std::move(rows);
    return changes;
}

std::optional<size_t> ArchiveCatalog::rowOfEntry(size_t entry) const {
    const auto at = std::lower_bound(_rows.begin(), _rows.end(), entry);
    if (at == _rows.end() || *at != entry) return std::nullopt;
    return static_cast<size_t>(at - _rows.begin());
}

} // namespace inputs
