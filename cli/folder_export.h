#pragma once

// Exporting many sounds into one folder, as `biff export` and `game export` do: each under a
// file name made from its own name that stays inside the folder, with a progress bar, and a line
// on standard error naming each sound that could not be written.

#include "cli/command_line.h"
#include "cli/progress_bar.h"
#include "inputs/export_names.h"
#include "playback/renderer.h"

#include <QDir>

namespace cli {

// --all DIR and --format FORMAT.
class FolderExportOptions {
public:
    void addTo(CommandParser &parser) const;
    // A usage error when --all is missing (hint says what to do instead) or --format is unknown.
    base::Status read(const CommandParser &parser, const QString &hint);

    QDir dir() const { return QDir(_dir); }
    ExportFormat format() const { return _format; }

private:
    QCommandLineOption _all{"all", "The folder to write into (made when missing).", "DIR"};
    QCommandLineOption _formatOption{"format", "aiff (the default), wav, flac or acm.", "FORMAT"};
    QString _dir;
    ExportFormat _format = ExportFormat::AIFF;
};

class FolderExport {
public:
    // count sounds from what (the archive or game, for the progress bar).
    FolderExport(const FolderExportOptions &options, const QString &what, size_t count);

    // Makes the folder.
    base::Status begin() const;
    // Writes the next sound under its name (inputs::ExportNames; fallback when it has none fit
    // for a file); label names it in a failure.
    void write(const QString &name, const QString &fallback, const QString &label,
               ACMRenderer::Made renderer);
    // The exit status: a failure when any sound was not written.
    int finish();

private:
    QDir _dir;
    ExportFormat _format;
    size_t _count;
    size_t _done = 0;
    int _failures = 0;
    inputs::ExportNames _names;
    ProgressBar _progress;
};

} // namespace cli
