#include "inputs/archive_catalog.h"

#include "archives/biff_data.h"
#include "archives/key_data.h"
#include "archives/tlk_data.h"
#include "base/files.h"
#include "browse/text_search.h"
#include "inputs/reasons.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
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

    // The search forms of every entry, folded by the loader once the parses have ended, for the
    // catalog's thread to take.
    std::unique_ptr<SearchIndex> forms;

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

    // Both parses have ended: what the lookups give stays so.
    bool settled() const {
        return found && (!key || key->loaded() >= 1.0) && (!tlk || tlk->loaded() >= 1.0);
    }
    // The forms of what the lookups give each entry now.
    SearchIndex fold(const std::string &archivePath,
                     const std::vector<uint32_t> &fileIndices) const {
        std::vector<std::optional<std::string>> names(fileIndices.size());
        std::vector<SearchIndex::Entry> entries(fileIndices.size());
        const std::string_view texts = tlk ? tlk->data() : std::string_view();
        for (size_t i = 0; i < fileIndices.size(); ++i) {
            if (key) names[i] = key->resourceNameForPath(archivePath, fileIndices[i]);
            if (!names[i]) continue;
            entries[i].name = *names[i];
            const std::optional<uint32_t> n = tlk ? tlk->indexOfResName(names[i]) : std::nullopt;
            if (const std::optional<std::string_view> text = n ? tlk->textAt(*n) : std::nullopt)
                entries[i].text = SearchIndex::spanIn(texts, *text);
        }
        return SearchIndex(texts, entries);
    }
};

namespace {

std::function<void(ArchiveCatalog::LoadStep)> &loaderStep() {
    static auto *step = new std::function<void(ArchiveCatalog::LoadStep)>;
    return *step;
}

// Parses the reader unless it has been parsed. When another loader parses it (two archives of one
// game open at once), waits for that parse to end, so that this catalog hears of it too.
void parse(ParseProgress &reader, const std::function<base::Status()> &setData) {
    if (!setData() || reader.loaded() >= 1.0) return;
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    const uint64_t observer = reader.addProgressObserver([&](double fraction) {
        if (fraction < 1.0) return;
        std::lock_guard guard(mutex);
        ended = true;
        changed.notify_all();
    });
    // Added under the reader's lock: a parse that ends from now on tells it.
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return ended || reader.loaded() >= 1.0; });
    lock.unlock();
    reader.removeProgressObserver(observer);
}

} // namespace

void ArchiveCatalog::runLoader(const std::shared_ptr<Loader> &loader,
                               const std::string &archivePath,
                               const std::vector<uint32_t> &fileIndices,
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
        parse(*key, [key] { return key->setData(); });
        loader->notify();
    }
    if (tlk && tlk->loaded() != 1.0) {
        if (beforeParse) beforeParse(LoadStep::Strings);
        parse(*tlk, [&tlk] { return tlk->setData(); });
    }
    // Another catalog's loader may still be parsing what this one found: then the forms wait for
    // the catalog's thread.
    const Sources sources{key, tlk, true};
    if (sources.settled()) {
        auto forms = std::make_unique<SearchIndex>(sources.fold(archivePath, fileIndices));
        std::lock_guard guard(loader->mutex);
        loader->forms = std::move(forms);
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
    _rows.search({}, size(), false);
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
    std::thread([loader = _loader, path = _archivePath, files = fileIndices(),
                 step = loaderStep()] {
        runLoader(loader, path, files, step);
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
    runLoader(_loader, _archivePath, fileIndices(), loaderStep());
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
    std::optional<size_t> found;
    for (size_t i = 0; i < size(); ++i) {
        const std::optional<std::string> named = name(i);
        if (!named) continue;
        if (*named == wanted) return i;
        if (!found && browse::equalsIgnoringCase(*named, wanted)) found = i;
    }
    return found;
}

std::vector<uint32_t> ArchiveCatalog::fileIndices() const {
    std::vector<uint32_t> indices(size());
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = entry(i).fileIndex();
    return indices;
}

void ArchiveCatalog::refreshSearchForms() {
    if (_searchSettled) return;
    {
        // What the loader folded, when it could: the first search costs no more than the next.
        std::lock_guard guard(_loader->mutex);
        if (_loader->forms) {
            _rows.forms() = std::move(*_loader->forms);
            _loader->forms.reset();
            _searchSettled = true;
            return;
        }
    }
    const Sources s = sources();
    // Read before the lookups: what they give once both parses have ended stays so.
    const bool settled = s.settled();
    _rows.forms() = s.fold(_archivePath, fileIndices());
    _searchSettled = settled;
}

std::vector<RowChange> ArchiveCatalog::setSearchText(std::string_view text) {
    if (!text.empty()) refreshSearchForms();
    return _rows.search(text, size(), _searchSettled);
}

} // namespace inputs
