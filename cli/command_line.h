#pragma once

// What every command shares: how it reads its command line, how its outcome becomes the exit
// status, and how it prints messages.
//
// A command reads its command line first, and what is wrong there is a usage error (exit status
// 2). It then hands back what to do; what that does ends in an exit status, or in the failure
// that stopped it (status 1). Failures are base::Failure throughout: the tool's top alone turns
// them into a message and a status.

#include "base/result.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

enum ExitStatus : int {
    ExitSuccess = 0,
    ExitInputFailed = 1, // an input could not be read, decoded or written
    ExitUsage = 2,       // the command line itself is wrong
    ExitInterrupted = 130,
};

// What a command does once its command line is read: the exit status, or why it failed.
using Action = std::function<base::Result<int>()>;
// What reading a command line gives: the action, or why the command line is wrong.
using Parsed = base::Result<Action>;

// The action of a command that has nothing more to do (its help was printed).
Action done();

// "file: reason", the file as the user named it (its bytes), then what it followed from when
// that says more ("...; T/TA.acm: No such file or directory").
QString failureText(const base::Failure &failure);
// A failure about path, for a reason of the tool's own.
base::Failure failureAbout(const QString &path, const QString &reason);
base::Failure usageError(const QString &message);

// "skaldwick-cli: message" on standard error, one line.
void printError(const QString &message);
void printWarning(const QString &message);
// Text to standard output as UTF-8.
void printOut(const QString &text);

// A parser for one command: its words (e.g. {"biff", "list"}) as the first positional
// arguments, then the command's own. Adds --help and --verbose.
class CommandParser {
public:
    CommandParser(const QStringList &words, const QString &description);

    void addOption(const QCommandLineOption &option) { _parser.addOption(option); }
    void addPositional(const QString &name, const QString &description, const QString &syntax) {
        _parser.addPositionalArgument(name, description, syntax);
        _syntax.append(syntax);
    }

    // Reads the whole command line: true to go on, false when --help was given (the help was
    // printed); a usage error for unknown options.
    base::Result<bool> parse(const QStringList &arguments);
    // The command's own arguments.
    QStringList arguments() const;
    bool isSet(const QCommandLineOption &option) const { return _parser.isSet(option); }
    QString value(const QCommandLineOption &option) const { return _parser.value(option); }

    // A usage error that points at this command's help.
    base::Failure usage(const QString &message) const;

private:
    QCommandLineParser _parser;
    QStringList _words;
    QStringList _syntax;
    QCommandLineOption _help{{"h", "help"}, "Show this help."};
    QCommandLineOption _verbose{"verbose", "Show the playback and archive layers' log."};
};

// A command of several (biff, game): the command line goes to the one the word after the
// command's own names. -h and --help print usage; no word, or one none has, is a usage error
// that lists the names in their order.
using Subcommands = std::vector<std::pair<QString, Parsed (*)(const QStringList &)>>;
Parsed parseSubcommand(const QStringList &arguments, const Subcommands &subcommands,
                       const QString &usage);

// --search TEXT: only the entries (what they are called) whose name or text contains TEXT.
QCommandLineOption searchOption(const QString &entries);

// Whether log lines are shown (set by --verbose of any command).
bool verbose();

// Paths as the layers take them: the bytes the user gave.
std::string bytesOf(const QString &path);
QString textOf(const std::string &bytes);

} // namespace cli
