/*
 * Takes INPUT from its text on the command line to an opened renderer in two stages.
 * InputArgument::read determines the kind once and refuses an archive or a game for which no entry
 * was chosen; open() later does the actual opening, prints warnings for playlist files left out,
 * and settles the label used in messages. A kind that could not be determined is carried between
 * the two as a stored failure.
 */
#include "cli/playback_input.h"

namespace cli {

void EntryOptions::addTo(CommandParser &parser) const {
    parser.addOption(_entryOption);
    parser.addOption(_nameOption);
}

// With neither option set this succeeds and leaves the choice ungiven.
base::Status EntryOptions::read(const CommandParser &parser) {
    if (parser.isSet(_entryOption) && parser.isSet(_nameOption))
        return parser.usage("--entry and --name each choose an entry; give one of them");
    if (parser.isSet(_entryOption)) {
        bool ok = false;
        const qulonglong n = parser.value(_entryOption).toULongLong(&ok);
        // 0 is a valid number to the conversion but not a position, so it is refused separately.
        if (!ok || n == 0)
            return parser.usage("--entry takes a position from 1, not '" +
                                parser.value(_entryOption) + "'");
        _choice.position = static_cast<size_t>(n);
    }
    if (parser.isSet(_nameOption)) {
        if (parser.value(_nameOption).isEmpty()) return parser.usage("--name takes a name");
        _choice.name = bytesOf(parser.value(_nameOption));
    }
    return {};
}

QString entryLabel(const QString &archive, size_t position, uint32_t fileIndex,
                   const std::optional<std::string> &name) {
    return QString("%1 entry %2 (%3)")
        .arg(archive)
        .arg(position)
        .arg(name ? textOf(*name) : QString("file index %1").arg(fileIndex));
}

base::Result<InputArgument> InputArgument::read(const QString &path, const EntryOptions &entry) {
    // A failure here is not returned. Each test below checks that a kind is held before looking at
    // it, and the failure travels on inside the InputArgument.
    base::Result<inputs::InputKind> kind = inputs::sniff(bytesOf(path));
    if (kind && *kind == inputs::InputKind::Archive && !entry.given())
        return usageError(path + " is a game archive; " + kChooseAnEntry);
    if (kind && *kind == inputs::InputKind::Game && !entry.given())
        return usageError(path + " is a game; " + kChooseASound);
    return InputArgument(path, std::move(kind), entry.choice());
}

base::Result<PlaybackInput> InputArgument::open() const {
    // With an entry chosen the archive reader says what is wrong with the file.
    if (!_kind && !_choice.given()) return _kind.failure();
    base::Result<inputs::PlaybackInput> opened =
        inputs::openPlayback(bytesOf(_path), _kind ? *_kind : inputs::InputKind::Unknown, _choice);
    if (!opened) return opened.failure();
    // With endingOf set, only that sound's ending is lost; otherwise the entry itself is dropped.
    // Neither makes open() fail.
    for (const inputs::LeftOut &left : opened->leftOut) {
        const QString why = failureText(left.why);
        if (left.endingOf)
            printWarning(why + "; " + textOf(*left.endingOf) + " has no ending");
        else
            printWarning(why + "; left out of the playlist");
    }
    // Moves the opened input away, so the warnings above have to be printed first and the entry
    // below is read from its new place.
    PlaybackInput input{_path, std::move(*opened)};
    if (const std::optional<inputs::ArchiveEntry> &entry = input.opened.entry)
        input.label = entryLabel(_path, entry->position, entry->fileIndex, entry->name);
    return input;
}

// An empty file name in the failure means the sound has no file of its own to name.
QString labelOf(const PlaybackInput &input, const base::Failure &sound) {
    return sound.file.empty() ? input.label : textOf(sound.file);
}

} // namespace cli
