#pragma once

// An entry document over a catalog of the input layer (inputs::ArchiveCatalog, inputs::
// GameCatalog), which both name, text, search and load their entries alike: the rows are the
// catalog's, the search field searches it (unless the text is the one searched already), its
// loader's progress is the document's. The subclass opens the catalog in its read.

#include "ui/entry_document.h"

#include <QByteArray>

#include <memory>

template <class Catalog> class CatalogDocument : public EntryDocument {
public:
    // How far the catalog's loader has come, 0.0 to 1.0.
    double loadProgress() const { return _catalog ? _catalog->progress() : 0.0; }
    size_t shownCount() const override { return _catalog ? _catalog->rowCount() : 0; }
    uint32_t shownEntry(size_t row) const override {
        return static_cast<uint32_t>(_catalog->entryOfRow(row));
    }
    std::optional<std::string> entryText(size_t entry) const override {
        return _catalog->text(entry);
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

    std::unique_ptr<Catalog> _catalog;
};
