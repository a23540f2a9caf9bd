/*
 * Answers the table's questions about one entry by column and role. Colour, font and tool tip are
 * settled in the first switch, and only display text goes on to the switch over columns. The entry
 * is read from the document at each call and nothing is kept here, so a change shows as soon as
 * the view asks again.
 */
#include "ui/game_table_model.h"

#include "browse/size_text.h"
#include "file_names/file_names.h"
#include "localization/localized_text.h"
#include "ui/error.h"
#include "ui/game_document.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

#include <algorithm>
#include <cstdint>

namespace {

using Entry = inputs::GameCatalog::Entry;

QString said(const base::Phrase &phrase, const QString &argument) {
    return localization::localizedText(base::Text(phrase, {file_names::toBytes(argument)}));
}

} // namespace

GameTableModel::GameTableModel(const GameDocument &document, QObject *parent)
    : EntryTableModel(document,
                      {QStringLiteral("__COLUMN_NAME__"), QStringLiteral("__COLUMN_ARCHIVE__"),
                       QStringLiteral("__COLUMN_SIZE__"), QStringLiteral("__COLUMN_TEXT__")},
                      parent),
      _document(document) {}

QVariant GameTableModel::cell(uint32_t i, int column, int role) const {
    const Entry entry = _document.entry(i);
    switch (role) {
    case Qt::DisplayRole:
        break;
    case Qt::ToolTipRole:
        // Long texts are cut short in the cell.
        if (column == Text) return cell(i, column, Qt::DisplayRole);
        return column == Source ? sourceToolTip(i) : QVariant();
    case Qt::ForegroundRole:
        if (entry.failure())
            return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::FontRole:
        if (entry.replaced) {
            QFont italic;
            italic.setItalic(true);
            return italic;
        }
        return {};
    default:
        return {};
    }
    switch (column) {
    case Name:
        return QString::fromStdString(entry.name);
    case Source: {
        const QString source = _document.entrySourceName(entry);
        return entry.replaced ? said(ui::message("__SOURCE_REPLACED__"), source) : source;
    }
    case Size:
        // An unknown size leaves the cell blank, which a size of 0 does not.
        if (!entry.size) return {};
        // Clamped before the cast to 32 bits, which would wrap: 4294967297 bytes would be shown as
        // 1.
        return QString::fromStdString(
            browse::sizeText(static_cast<uint32_t>(std::min<uint64_t>(*entry.size, UINT32_MAX))));
    case Text:
        return QString::fromStdString(_document.entryText(i).value_or(std::string()));
    }
    return {};
}

QVariant GameTableModel::sourceToolTip(uint32_t i) const {
    const Entry entry = _document.entry(i);
    // Tested first, so the reason a sound cannot be read wins over the note about a hidden one.
    if (const std::optional<base::Failure> &failure = entry.failure())
        return localization::reasonText(*failure);
    if (!entry.hidesArchived()) return {};
    // With its source set to Archive, the copy makes entrySourceName name the hidden sound's
    // archive instead of the override folder.
    Entry archived = entry;
    archived.source = inputs::GameCatalog::Source::Archive;
    return said(ui::message("__HIDES_ARCHIVED__"), _document.entrySourceName(archived));
}

Qt::Alignment GameTableModel::alignment(int column) const {
    return column == Size ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter;
}
