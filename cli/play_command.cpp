/*
 * Turns the arguments of the play command into PlayOptions and an InputArgument, and returns an
 * action that opens the input and runs a PlaySession on it. Numbers out of range, and an archive
 * given without an entry, are refused before any audio work starts. What goes wrong on opening is
 * reported when the action runs.
 */
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/play_session.h"
#include "cli/playback_input.h"

namespace cli {

Parsed parsePlay(const QStringList &arguments) {
    CommandParser parser(
        {"play"},
        "Play a sound, a MUS playlist or an archive entry through the audio output, showing "
        "position, total time and the epilogue state. On a terminal: space pauses and resumes, "
        "e asks for the ending, q (or Ctrl-C) stops. Play ends with the end of the music.");
    EntryOptions entry;
    entry.addTo(parser);
    const QCommandLineOption loop("loop", "Loop: after the last entry, resume at the loop entry.");
    const QCommandLineOption volume("volume", "Linear gain from 0 to 1 (default 0.5).", "V");
    const QCommandLineOption endAfter(
        "end-after",
        "After SECONDS of play, ask for the ending: the current entry's epilogue plays, then play "
        "ends (without endings, play ends there).",
        "SECONDS");
    parser.addOption(loop);
    parser.addOption(volume);
    parser.addOption(endAfter);
    parser.addPositional(
        "input", "A sound file, a MUS playlist, or an archive with --entry/--name.", "INPUT");
    const base::Result<bool> proceed = parser.parse(arguments);
    if (!proceed) return proceed.failure();
    if (!*proceed) return done();
    const QStringList rest = parser.arguments();
    if (rest.size() != 1) return parser.usage("play takes one INPUT");
    // Has to come before InputArgument::read, which asks the entry options whether a choice was
    // given.
    if (const base::Status read = entry.read(parser); !read) return read.failure();

    PlayOptions options;
    options.loop = parser.isSet(loop);
    if (parser.isSet(volume)) {
        bool ok = false;
        options.volume = parser.value(volume).toDouble(&ok);
        // Written as a negated range so that NaN is refused as well: every comparison with NaN is
        // false, and a test for "below 0 or above 1" would let it through.
        if (!ok || !(options.volume >= 0.0 && options.volume <= 1.0))
            return parser.usage("--volume takes a number from 0 to 1, not '" +
                                parser.value(volume) + "'");
    }
    if (parser.isSet(endAfter)) {
        bool ok = false;
        const double seconds = parser.value(endAfter).toDouble(&ok);
        // The upper bound keeps the later conversion to an int of milliseconds in range: 1e6
        // seconds are 1e9 ms, below the 2147483647 of a 32-bit int. Zero is allowed and asks for
        // the ending at once.
        if (!ok || !(seconds >= 0.0 && seconds < 1e6))
            return parser.usage("--end-after takes a number of seconds, not '" +
                                parser.value(endAfter) + "'");
        options.endAfter = seconds;
    }
    base::Result<InputArgument> input = InputArgument::read(rest.front(), entry);
    if (!input) return input.failure();

    // The input is moved into the action because it must outlive this function. The session is
    // local to the action, so it is gone before the status reaches the caller.
    return Action([input = std::move(*input), options]() -> base::Result<int> {
        base::Result<PlaybackInput> opened = input.open();
        if (!opened) return opened.failure();
        PlaySession session(std::move(*opened), options);
        return session.run();
    });
}

} // namespace cli
