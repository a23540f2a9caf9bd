// skaldwick-cli: the player and archive browser's command-line face, for scripts, batch work and
// machines without a display. Built on the same layers as the windows.

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/log_capture.h"
#include "event_loop/notification_timer.h"
#include "file_names/file_names.h"
#include "playback/mixer.h"
#include "settings/user_settings.h"

#include <QCoreApplication>

#include <map>

namespace {

// Printed to standard output by the help branch of parse. Nothing ties the command list to the map
// there, nor the exit statuses to the values run returns, so a change to either has to be made
// here by hand too.
const char kOverview[] =
    "Usage: skaldwick-cli COMMAND [options] ...\n"
    "\n"
    "Plays, inspects and exports the music, sounds and archives of the games.\n"
    "\n"
    "Commands:\n"
    "  info FILE...                 kind, rate, channels, length; ACM header facts;\n"
    "                               a playlist's entries\n"
    "  export INPUT OUTPUT          write INPUT to an .aiff, .wav, .flac or .acm file\n"
    "  encode INPUT OUTPUT          encode a WAV, AIFF, FLAC or Ogg file as ACM/WAVC\n"
    "  play INPUT                   play through the audio output\n"
    "  biff list ARCHIVE            list an archive's sounds with names and texts\n"
    "  biff export ARCHIVE --all DIR\n"
    "                               export every sound of an archive\n"
    "  mus FILE.mus                 show the playlist a MUS file makes\n"
    "  waveform INPUT OUTPUT.png    draw INPUT's waveform into a PNG picture\n"
    "  game list GAME               list every sound of a game with names and texts\n"
    "  game export GAME --all DIR   export every sound of a game\n"
    "  game play GAME NAME          play one sound of a game\n"
    "  game replace GAME NAME SOUNDFILE\n"
    "                               put a sound of your own in its place\n"
    "  game restore GAME NAME       put the original back\n"
    "\n"
    "INPUT is a sound file (ACM, WAVC, Ogg Vorbis), a MUS playlist, or an archive\n"
    "with --entry N (position from 1) or --name NAME. GAME is a game folder (the one\n"
    "holding its KEY index) or its KEY file.\n"
    "\n"
    "Options:\n"
    "  -h, --help     this help ('skaldwick-cli COMMAND --help': a command's options)\n"
    "  -v, --version  the program's version\n"
    "\n"
    "Exit status: 0 success, 1 an input could not be read, decoded or written,\n"
    "2 a usage error.\n";

// Chooses by the first argument alone and hands the rest of the work to that command's own parser.
// The result is a failure, which run reports as a usage error, or an action that run calls
// afterwards; help and version print here and return done() in its place.
cli::Parsed parse(const QStringList &arguments) {
    // Built once, on the first call. Each command is a plain function from the argument list to a
    // Parsed, so a new one needs its entry here and its lines in kOverview.
    static const std::map<QString, cli::Parsed (*)(const QStringList &)> commands = {
        {"info", cli::parseInfo},         {"export", cli::parseExport},
        {"encode", cli::parseEncode},     {"play", cli::parsePlay},
        {"biff", cli::parseBiff},         {"mus", cli::parseMus},
        {"waveform", cli::parseWaveform}, {"game", cli::parseGame},
    };
    // Index 0 is the program's own name. value() gives an empty string past the end of the list,
    // so no argument and an explicit "" both count as a missing command.
    const QString first = arguments.value(1);
    if (first.isEmpty())
        return cli::usageError("a command is missing\nTry 'skaldwick-cli --help'.");
    // Only the first argument is looked at: 'export --help' does not stop here but goes on to
    // parseExport.
    if (first == "-h" || first == "--help" || first == "help") {
        cli::printOut(kOverview);
        return cli::done();
    }
    if (first == "-v" || first == "--version") {
        cli::printOut(QString("skaldwick-cli %1\n").arg(SKALDWICK_VERSION));
        return cli::done();
    }
    const auto command = commands.find(first);
    if (command == commands.end())
        return cli::usageError("unknown command '" + first + "'\nTry 'skaldwick-cli --help'.");
    // The whole list is passed on, program name and command word included.
    return command->second(arguments);
}

// The one place where a failure becomes the exit status.
int run(const QStringList &arguments) {
    // No action has run yet when parsing fails, which is what keeps the usage status apart from
    // the status of a failed input.
    const cli::Parsed parsed = parse(arguments);
    if (!parsed) {
        cli::printError(cli::failureText(parsed.failure()));
        return cli::ExitUsage;
    }
    const base::Result<int> ran = (*parsed)();
    if (!ran) {
        cli::printError(cli::failureText(ran.failure()));
        return cli::ExitInputFailed;
    }
    // An action may choose its own status. Play stopped by Ctrl-C, for example, returns 128 + 2 =
    // 130, and that passes through unchanged.
    return *ran;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("skaldwick-cli");
    QCoreApplication::setApplicationVersion(SKALDWICK_VERSION);
    // Comes ahead of the other set-up and of the command, so that what they log already meets this
    // sink.
    cli::LogCapture::instance().install();
    // The languages, and with them a game's string table, as the windows choose them.
    settings::installPreferredLanguagesProvider();
    event_loop::installNotificationTimer();

    // The status is held in a variable because the mixer still has to be closed between the
    // command's end and the return.
    const int status = run(file_names::arguments(argc, argv));
    // The process's audio output stays open once played through; it goes before the program.
    playback::Mixer::shared().close();
    return status;
}
