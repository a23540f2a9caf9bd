#pragma once

// A script among the application's resources (the MUS playlist script), run on one input under
// the system's Python interpreter.

#include <QByteArray>
#include <QString>

namespace mus {

struct ScriptRun {
    enum class Status {
        Missing,    // no resource file of that name
        NotStarted, // its interpreter is missing, or the system could not start it
        TimedOut,   // it was killed after running too long
        Finished,
    };
    Status status = Status::Missing;
    // The resource's path; null when it is missing.
    QString path;
    // What it wrote to its standard output (when finished).
    QByteArray output;
    // Finished: what it wrote to its standard error, trimmed. NotStarted: the system's reason.
    QString errorText;
};

// Runs the resource of exactly that name under the interpreter, input on its standard input (a
// file name, as its bytes; then closed), and waits for it to end.
ScriptRun runResourceScript(const QString &name, const QString &input);

// The interpreter: the system's python3 as the build found it (never a version manager's shim
// that comes first on PATH), unless another was put in (a test's).
QString scriptInterpreter();
void setScriptInterpreter(const QString &path);

} // namespace mus
