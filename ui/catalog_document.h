#pragma once

// An entry document over a catalog of the input layer (inputs::ArchiveCatalog, inputs::
// GameCatalog), which both name, text, search and load their entries alike: the rows are the
// catalog's, the search field searches it (unless the text is the one searched already), its
// loader's progress is the document's. The subclass opens the catalog in its read.
//
// The waveform view shows the selected entry's sound (ui/selection_waveform.h), measured on a
// worker from the bytes the subclass's fetch gives; the position shows on it while the renderer
// plays that entry.

#include "ui/entry_document.h"
#include "ui/selection_waveform.h"

#include <QByteArray>

#include <memory>

template <class Catalog> class CatalogDocument : public EntryDocument {
public:
    CatalogDocument() {
        connect(&_waveform, &SelectionWaveform::changed, this, &ACMDocumentCommon::waveformChanged);
        connect(this, &EntryDocument::selectionChanged, this, [this] { showWaveform(false); });
    }

    // How far the catalog's loader has come, 0.0 to 1.0.
    double loadProgress() const { return _catalog ? _catalog->progress() : 0.0; }
    size_t shownCount() const override { return _catalog ? _catalog->rowCount() : 0; }
    uint32_t shownEntry(size_t row) const override {
        return static_cast<uint32_t>(_catalog->entryOfRow(row));
    }
    std::optional<std::string> entryText(size_t entry) const override {
        return _catalog->text(entry);
    }

    waveform::Layout waveformLayout() const override { return _waveform.layout(); }
    bool waveformIsPlayed() const override {
        return _renderer && _waveform.entry() && int64_t{*_waveform.entry()} == _rendererEntry;
    }

    void doSearch(const QString &text) override {
        if (!_catalog) return;
        const QByteArray wanted = text.toUtf8();
        if (wanted.toStdString() == _catalog->searchText()) return;
        // The window's model tells its view only the rows that changed, by its own reckoning: a
        // step for each run of rows that go or come costs a view that many passes over all its
        // rows.
        _catalog->setSearchText(std::string_view(wanted.constData(), size_t(wanted.size())));
        emit shownEntriesChanged();
    }

protected:
    void startLoader(std::function<void()> changed) override {
        if (_catalog) _catalog->startLoading(std::move(changed));
    }

    // On the main thread: what gives the entry's bytes on the waveform's worker; none for an entry
    // that is no sound.
    virtual SelectionWaveform::Fetch waveformFetch(uint32_t entry) = 0;
    // The selected entry's waveform; anew when its sound may have changed.
    void showWaveform(bool anew) {
        const int64_t i = _selectedEntry();
        SelectionWaveform::Fetch fetch = i >= 0 ? waveformFetch(uint32_t(i)) : nullptr;
        if (anew || !fetch) _waveform.select(std::nullopt, {});
        if (fetch) _waveform.select(uint32_t(i), std::move(fetch));
    }

    std::unique_ptr<Catalog> _catalog;

private:
    SelectionWaveform _waveform; // after the catalog, which its fetches read: it goes first
};
