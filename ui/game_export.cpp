/*
 * Runs one export on a thread that the constructor starts. The thread takes the items in order,
 * makes each a playlist and writes it to its file; a failed item is noted and the next one
 * follows. Progress and cancelling go through atomics, the failure list through a mutex, and the
 * destructor joins, so the thread cannot outlive the object.
 */
#include "ui/game_export.h"

#include "inputs/game_catalog.h"
#include "inputs/playlist.h"
#include "playback/playlist.h"

namespace {

std::mutex gStepMutex;
std::function<void(size_t)> gBeforeItem;

} // namespace

void GameExport::setBeforeItem(std::function<void(size_t)> step) {
    std::lock_guard guard(gStepMutex);
    gBeforeItem = std::move(step);
}

GameExport::GameExport(inputs::GameCatalog &catalog, std::vector<Item> items, ExportFormat format,
                       Observer changed)
    : _count(items.size()), _changed(std::move(changed)) {
    std::function<void(size_t)> beforeItem;
    {
        // Copied under the lock, so a later setBeforeItem does not touch an export already
        // started.
        std::lock_guard guard(gStepMutex);
        beforeItem = gBeforeItem;
    }
    // Started in the body, when all members are ready, since run uses them at once.
    _thread = std::thread([this, &catalog, items = std::move(items), format,
                           beforeItem = std::move(beforeItem)]() mutable {
        run(catalog, std::move(items), format, beforeItem);
    });
}

GameExport::~GameExport() {
    // Without the cancel, the join would wait for all remaining items.
    cancel();
    _thread.join();
}

std::vector<ui::NamedFailure> GameExport::failures() const {
    std::lock_guard guard(_mutex);
    return _failures;
}

void GameExport::run(inputs::GameCatalog &catalog, std::vector<Item> items, ExportFormat format,
                     const std::function<void(size_t)> &beforeItem) {
    // The sound written last, which keeps its archive open (inflated, when compressed) while the
    // next one is fetched: the rows of one archive come one after another.
    base::Bytes last;
    for (size_t i = 0; i < items.size(); ++i) {
        if (beforeItem) beforeItem(i);
        // Looked at after the hook, so a cancel made while the hook holds the thread still stops
        // this item.
        if (_cancelled) break;
        if (const base::Status written = write(catalog, items[i], format, last); !written) {
            std::lock_guard guard(_mutex);
            _failures.push_back({items[i].title, written.failure()});
        }
        ++_done;
        if (_changed) _changed();
    }
    // Set before the last call, so the observer can tell the end from another step.
    _finished = true;
    if (_changed) _changed();
}

base::Status GameExport::write(inputs::GameCatalog &catalog, const Item &item, ExportFormat format,
                               base::Bytes &last) {
    const auto playlist = [&]() -> base::Result<std::unique_ptr<playback::Playlist>> {
        if (!item.entry) {
            base::Result<inputs::Playlist> mus = inputs::openPlaylist(item.playlist);
            if (!mus) return mus.failure();
            return playback::Playlist::fromFiles(
                mus->files, mus->epilogues.empty() ? std::nullopt : std::optional(mus->epilogues));
        }
        base::Result<base::Bytes> bytes = catalog.soundBytes(*item.entry);
        if (!bytes) return bytes.failure();
        // Replaced only after the fetch, so the previous sound is still held during it.
        last = bytes.value();
        return playback::Playlist::fromData(last);
    }();
    if (!playlist) return playlist.failure();
    return playback::exportPlaylist(*playlist.value(), item.output, format);
}
