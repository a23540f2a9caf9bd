#pragma once

// Exports sounds of a game into a folder, on a thread of its own: each sound as the game reads it
// (inputs::GameCatalog::soundBytes), each playlist of its music folder as its player window
// exports it (every entry once, then the final ending; its script run on that thread). Every file
// is written through a temporary file beside it and a rename, so a failure or a cancel leaves no
// partial file; a cancel takes effect before the next sound. The catalog must outlive the export.

#include "base/bytes.h"
#include "base/result.h"
#include "playback/export.h"
#include "ui/error.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace inputs {
class GameCatalog;
}

class GameExport {
public:
    struct Item {
        std::string title;  // how the user knows the sound: its name
        std::string output; // the file to write
        // What to write: a sound of the catalog, or else the MUS playlist of this path (its
        // script runs on the export's thread).
        std::optional<size_t> entry;
        std::string playlist;
    };
    // Called on the export's thread: after each item, and once at the end (cancelled or not).
    using Observer = std::function<void()>;

    GameExport(inputs::GameCatalog &catalog, std::vector<Item> items, ExportFormat format,
               Observer changed);
    // Cancels and waits for the item being written.
    ~GameExport();
    GameExport(const GameExport &) = delete;
    GameExport &operator=(const GameExport &) = delete;

    size_t count() const { return _count; }
    // Items done (written or failed), as far as the thread has come.
    size_t done() const { return _done.load(); }
    bool finished() const { return _finished.load(); }
    // No item starts after the one being written.
    void cancel() { _cancelled = true; }
    bool cancelled() const { return _cancelled.load(); }
    // The items that could not be written, in their order.
    std::vector<ui::NamedFailure> failures() const;

    // What every export started from now on calls on its thread before each item, with the
    // item's position: a test holds the export there.
    static void setBeforeItem(std::function<void(size_t)> step);

private:
    void run(inputs::GameCatalog &catalog, std::vector<Item> items, ExportFormat format,
             const std::function<void(size_t)> &beforeItem);
    // last: the sound written last, replaced by this item's.
    base::Status write(inputs::GameCatalog &catalog, const Item &item, ExportFormat format,
                       base::Bytes &last);

    const size_t _count;
    const Observer _changed;
    std::atomic<size_t> _done{0};
    std::atomic<bool> _cancelled{false};
    std::atomic<bool> _finished{false};
    mutable std::mutex _mutex; // guards _failures
    std::vector<ui::NamedFailure> _failures;
    std::thread _thread;
};
