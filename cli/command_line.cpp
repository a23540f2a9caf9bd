#include "cli/command_line.h"

#include "base/files.h"
#include "cli/log_capture.h"

#include <cstdio>

namespace cli {

namespace {
void printLine(FILE *stream, const QString &text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}
} // namespace

void requireReadableFile(const QString &path) {
    if (const base::Status readable = base::checkReadableFile(path.toStdString()); !readable)
        throw inputError(path + ": " + QString::fromStdString(readable.failure().reason));
}

void printError(const QString &message) {
    printLine(stderr, "skaldwick-cli: " + message);
}

void printWarning(const QString &message) {
    printLine(stderr, "skaldwick-cli: warning: " + message);
}

void printOut(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

CommandParser::CommandParser(const QStringList &words, const QString &description) : _words(words) {
    _parser.setApplicationDescription(description);
    _parser.addOption(_help);
    _parser.addOption(_verbose);
    for (const QString &word : words) _parser.addPositionalArgument(word, {}, word);
}

bool CommandParser::parse(const QStringList &arguments) {
    if (!_parser.parse(arguments)) throw usage(_parser.errorText());
    if (_parser.isSet(_verbose)) LogCapture::instance().setVerbose(true);
    if (_parser.isSet(_help)) {
        // Qt's usage line names the executable's full path and lists the command words among
        // the arguments; say it as the user types it.
        QStringList lines = _parser.helpText().split(u'\n');
        lines.front() =
            "Usage: skaldwick-cli " + _words.join(u' ') + " [options] " + _syntax.join(u' ');
        lines.removeIf([this](const QString &line) { return _words.contains(line.trimmed()); });
        printOut(lines.join(u'\n'));
        return false;
    }
    return true;
}

QStringList CommandParser::arguments() const {
    return _parser.positionalArguments().mid(static_cast<qsizetype>(_words.size()));
}

Failure CommandParser::usage(const QString &message) const {
    return usageError(message + "\nTry 'skaldwick-cli " + _words.join(' ') + " --help'.");
}

bool verbose() {
    return LogCapture::instance().verbose();
}

} // namespace cli
