#pragma once

// The document of one game: its catalog (inputs/game_catalog.h: every sound its KEY index lists
// across its archives, the loose files of its override folder, which hide archived sounds of
// their names, and the playlists of its music folder; names, archives, sizes and texts; the rows a
// search leaves), and what every entry document holds (ui/entry_document.h): the selection, its
// text and the transport, which plays the selected sound. A playlist's row opens the playlist in
// its own player window instead. Several rows export into a folder at once, on a thread of the
// export's own (ui/game_export.h); one row is replaced by a sound file of the user's or restored,
// through the catalog. Its window is a GameDocumentWindow.
//
// Opening finds the KEY index and nothing more: the window shows at once, and the catalog's
// loader, started once the window has been painted, reads the index, the folders, the string
// table and the archives' tables; its reports reach the main thread, where the rows are searched
// again. A sound to play is fetched on a worker (reading and inflating its archive may take a
// while) and plays when it arrives, unless another was asked for meanwhile.

#include "inputs/game_catalog.h"
#include "playback/export.h"
#include "ui/catalog_document.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GameExport;

class GameDocument : public CatalogDocument<inputs::GameCatalog> {
    Q_OBJECT

public:
    GameDocument();
    ~GameDocument() override;

    // The game at path: its folder, or its KEY file. Refused when there is no KEY index there.
    base::Status read(const QString &path, const QString &type) override;
    // The game folder and its KEY file: either opens this window again.
    QStringList openedPaths() const override;

    // The game's sounds, as far as the loader has come, in the order of their names.
    inputs::GameCatalog::Entry entry(size_t i) const { return _catalog->entry(i); }
    // Where the game reads it from: the archive's name below the game folder, "override", or
    // "music".
    QString entrySourceName(const inputs::GameCatalog::Entry &entry) const;
    bool isPlaylist(int64_t entry) const;

    // "<name>.aiff"; "<game folder>.aiff" without a selection.
    QString AIFFFilename() const override;

    // The selected rows can be exported into a folder: at least one, and no export running.
    bool canExportSelection() const;
    // Exports the selected sounds into folder, each as <name>.<the format's extension> (a file of
    // that name is replaced), a name used twice in one export getting "-2", "-3"... Nothing when
    // canExportSelection says no.
    void exportSelection(const QString &folder, ExportFormat format);
    // The export running or last finished; null before the first.
    const GameExport *folderExport() const { return _export.get(); }
    void cancelExport();

    // The one selected row is a sound that a sound file can replace, or one that a replacement
    // took the place of.
    bool canReplace() const;
    bool canRestore() const;
    // Replaces the selected sound with the sound file, encoded as the game expects it, into the
    // override folder; the row shows it, and its next play plays it. Why not, when it cannot.
    base::Status replaceSelected(const QString &soundFile);
    // Takes the selected sound's replacement away again.
    base::Status restoreSelected();
    // The selected sound's title, for messages.
    QString selectedTitle() const;

public slots:
    // A playlist's row opens in its player window; any other row plays as in every entry document.
    void _tableReturn() override;
    void startStop() override;
    void spaceBarReleased() override;
    // The renderer goes, an export running is cancelled, a sound being fetched is dropped.
    void closing() override;

signals:
    // An export started, came one sound further, or ended.
    void exportProgressed(size_t done, size_t count);
    // The export ended: cancelled or not, with the sounds that could not be written.
    void exportFinished();
    // What canExportSelection, canReplace or canRestore say may have changed.
    void selectionActionsChanged();
    // On the export's thread: it came further (delivered on the main thread, queued).
    void exportReported();

protected:
    using Fetched = std::function<void(base::Result<base::Bytes>)>;
    // Reads the bytes of sound i away from the main thread and hands them to done, on any thread.
    virtual void fetch(size_t i, Fetched done);

    // Each report searches again over the sounds, names and texts that have come.
    void deliverLoadReport() override;
    // A sound as the game reads it, or the playlist of a music row.
    ACMRenderer::Made rendererForEntry(size_t i) override;
    SelectionWaveform::Fetch waveformFetch(uint32_t entry) override;
    QString _entryTitle(int64_t i) const override; // its name
    std::optional<std::string> selectedText(uint32_t entry) const override;
    ACMWindow *createWindow() override;

private:
    struct Mailbox;

    // Drops what plays and fetches sound i, which plays when it arrives.
    void fetchAndPlay(int64_t i);
    // On the main thread: the sound of request arrived.
    void soundFetched(uint64_t request, size_t i, base::Result<base::Bytes> bytes);
    // A sound asked for and not arrived yet will not play.
    void dropFetch();
    // Opens the selected playlist in its window; false when the selection is no playlist.
    bool openSelectedPlaylist();
    void deliverExportReport();
    // The selected row changed what the game reads: shown, and played anew.
    void noteReplaced(int64_t entry);

    QStringList _archiveNames; // below the game folder, as the loader last reported them
    // The sound played last, which keeps its archive open (inflated, when compressed) while the
    // next one of it is fetched: the user often plays one sound of an archive after another.
    base::Bytes _lastSound;
    // Where fetched sounds are posted to the main thread, while the document is there.
    std::shared_ptr<Mailbox> _mailbox;
    uint64_t _fetchRequest = 0; // the latest; an arrival of an older one is dropped
    bool _fetching = false;
    // The sound that arrived, for rendererForEntry to play.
    std::optional<std::pair<size_t, base::Result<base::Bytes>>> _fetched;
    std::unique_ptr<GameExport> _export; // after the catalog, which it reads: it goes first
    std::atomic<bool> _exportReportPending{false};
};

// Makes GameDocument the class of the game type ("__GAME__") in the shared document controller.
void registerGameDocument();
