/*
 * Gives the commands their shared command-line parsing, messages and failures. A command builds a
 * CommandParser, adds its options and positionals, and calls parse() before it asks for arguments
 * or values. parseSubcommand sits in front of that for commands with several forms and passes the
 * whole command line on. Text turns into bytes and back through file_names, so paths and messages
 * follow the same conversion.
 */
#include "cli/command_line.h"

#include "cli/log_capture.h"
#include "file_names/file_names.h"

#include <cstdio>

namespace cli {

namespace {
void printLine(FILE *stream, const QString &text) {
    // Names in messages are the bytes the user gave.
    const std::string bytes = file_names::toBytes(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fputc('\n', stream);
    // Flushed at once, so the message is out before whatever the process does next.
    std::fflush(stream);
}
} // namespace

Action done() {
    return [] { return base::Result<int>(ExitSuccess); };
}

QString failureText(const base::Failure &failure) {
    QString text = textOf(failure.message());
    // Only the direct cause is added; a cause of that cause is not followed.
    if (failure.cause) text += "; " + textOf(failure.cause->message());
    return text;
}

base::Failure failureAbout(const QString &path, const QString &reason) {
    return base::Failure(bytesOf(reason), bytesOf(path));
}

base::Failure usageError(const QString &message) {
    return base::Failure(bytesOf(message));
}

void printError(const QString &message) {
    printLine(stderr, "skaldwick-cli: " + message);
}

void printWarning(const QString &message) {
    printLine(stderr, "skaldwick-cli: warning: " + message);
}

// Adds no line break, unlike printLine, so the caller's text must bring its own.
void printOut(const QString &text) {
    const std::string bytes = file_names::toBytes(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

CommandParser::CommandParser(const QStringList &words, const QString &description) : _words(words) {
    _parser.setApplicationDescription(description);
    _parser.addOption(_help);
    _parser.addOption(_verbose);
    // Registering the words only documents them for the help text. They still come back among the
    // positional arguments, and arguments() drops them again.
    for (const QString &word : words) _parser.addPositionalArgument(word, {}, word);
}

base::Result<bool> CommandParser::parse(const QStringList &arguments) {
    // Qt's parse() reports an error where process() would exit the program. An unknown option is
    // reported even when --help is present too.
    if (!_parser.parse(arguments)) return usage(_parser.errorText());
    if (_parser.isSet(_verbose)) LogCapture::instance().setVerbose(true);
    if (_parser.isSet(_help)) {
        // Qt's usage line names the executable's full path and lists the command words among
        // the arguments; say it as the user types it.
        QStringList lines = _parser.helpText().split(u'\n');
        lines.front() =
            "Usage: skaldwick-cli " + _words.join(u' ') + " [options] " + _syntax.join(u' ');
        // Qt lists each command word on a line of its own, since it was registered without a
        // description. Only lines that consist of nothing but such a word go.
        lines.removeIf([this](const QString &line) { return _words.contains(line.trimmed()); });
        printOut(lines.join(u'\n'));
        return false;
    }
    return true;
}

QStringList CommandParser::arguments() const {
    // For "biff list a.bif" the positionals are biff, list and a.bif; skipping two words leaves
    // a.bif.
    return _parser.positionalArguments().mid(static_cast<qsizetype>(_words.size()));
}

base::Failure CommandParser::usage(const QString &message) const {
    return usageError(message + "\nTry 'skaldwick-cli " + _words.join(' ') + " --help'.");
}

Parsed parseSubcommand(const QStringList &arguments, const Subcommands &subcommands,
                       const QString &usage) {
    // Index 0 is the program. value() gives an empty string past the end, so a missing word is no
    // special case.
    const QString command = arguments.value(1), sub = arguments.value(2);
    for (const auto &[name, parse] : subcommands)
        if (name == sub) return parse(arguments);
    if (sub == "-h" || sub == "--help") {
        printOut(usage);
        return done();
    }
    QStringList names;
    for (const auto &subcommand : subcommands) names.append(subcommand.first);
    // takeLast() needs a non-empty list, so a command must pass at least one subcommand. Names
    // list and export read "list or export"; three would read "a, b or c".
    const QString last = names.takeLast();
    const QString needed = names.isEmpty() ? last : names.join(", ") + " or " + last;
    return usageError((sub.isEmpty() ? command + " needs " + needed
                                     : "unknown " + command + " command '" + sub + "'") +
                      "\nTry 'skaldwick-cli " + command + " --help'.");
}

QCommandLineOption searchOption(const QString &entries) {
    return {"search",
            "Only the " + entries +
                " whose name or text contains TEXT (ignoring case and accents).",
            "TEXT"};
}

bool verbose() {
    return LogCapture::instance().verbose();
}

std::string bytesOf(const QString &path) {
    return file_names::toBytes(path);
}

QString textOf(const std::string &bytes) {
    return file_names::fromBytes(bytes);
}

} // namespace cli
