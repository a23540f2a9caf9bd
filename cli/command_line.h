#pragma once

// What every command shares: its failures as exit statuses, its option parser with the common
// options, and the way it prints messages.

#include "base/result.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace cli {

enum ExitStatus : int {
    ExitSuccess = 0,
    ExitInputFailed = 1, // an input could not be read, decoded or written
    ExitUsage = 2,       // the command line itself is wrong
    ExitInterrupted = 130,
};

// Thrown by a command that cannot go on; main prints the message and exits with the status.
struct Failure {
    int status;
    QString message;
};

inline Failure usageError(const QString &message) {
    return {ExitUsage, message};
}
inline Failure inputError(const QString &message) {
    return {ExitInputFailed, message};
}
// The reason a layer below handed back, naming its file; names keep their bytes.
Failure inputError(const base::Failure &failure);

// Throws an input Failure naming the path and the system's reason unless it is a file that can
// be read.
void requireReadableFile(const QString &path);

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

    QCommandLineParser &parser() { return _parser; }
    void addOption(const QCommandLineOption &option) { _parser.addOption(option); }
    void addPositional(const QString &name, const QString &description, const QString &syntax) {
        _parser.addPositionalArgument(name, description, syntax);
        _syntax.append(syntax);
    }

    // Parses the whole command line; false when --help was given (the help was printed).
    // Throws a usage error for unknown options; the command's own arguments follow.
    bool parse(const QStringList &arguments);
    QStringList arguments() const;
    bool isSet(const QCommandLineOption &option) const { return _parser.isSet(option); }
    QString value(const QCommandLineOption &option) const { return _parser.value(option); }

    // A usage error that points at this command's help.
    Failure usage(const QString &message) const;

private:
    QCommandLineParser _parser;
    QStringList _words;
    QStringList _syntax;
    QCommandLineOption _help{{"h", "help"}, "Show this help."};
    QCommandLineOption _verbose{{"v", "verbose"}, "Show the playback and archive layers' log."};
};

// Whether log lines are shown (set by --verbose of any command).
bool verbose();

} // namespace cli
