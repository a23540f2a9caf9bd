#include "mus/script.h"

#include "bundle/resources.h"
#include "file_names/file_names.h"

#include <QFileInfo>
#include <QProcess>

namespace mus {
namespace {

// The playlist script reads a few hundred bytes; one that takes this long has hung.
constexpr int kScriptTimeoutMs = 60000;

QString &interpreter() {
    static QString *path = new QString(QStringLiteral(SKALD_PYTHON3));
    return *path;
}

} // namespace

QString scriptInterpreter() {
    return interpreter();
}

void setScriptInterpreter(const QString &path) {
    interpreter() = path;
}

ScriptRun runResourceScript(const QString &name, const QString &input) {
    ScriptRun run;
    run.path = bundle::resourcePath(name);
    if (run.path.isNull()) return run;
    if (!QFileInfo(interpreter()).isExecutable()) {
        run.status = ScriptRun::Status::NotStarted;
        run.errorText = "its interpreter " + interpreter() + " is missing";
        return run;
    }

    QProcess process;
    process.setProgram(interpreter());
    // Nothing but the script: the interpreter's own options and environment stay as they are.
    process.setArguments({run.path});
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted()) {
        run.status = ScriptRun::Status::NotStarted;
        run.errorText = process.errorString();
        return run;
    }
    process.write(QByteArray::fromStdString(file_names::toBytes(input)));
    process.closeWriteChannel();
    if (!process.waitForFinished(kScriptTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.status = ScriptRun::Status::TimedOut;
        return run;
    }
    run.status = ScriptRun::Status::Finished;
    run.output = process.readAllStandardOutput();
    // The script's messages name files by their bytes.
    const QByteArray errorText = process.readAllStandardError();
    run.errorText =
        file_names::fromBytes({errorText.constData(), static_cast<size_t>(errorText.size())})
            .trimmed();
    return run;
}

} // namespace mus
