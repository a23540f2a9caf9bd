#include "mus/script.h"

#include "bundle/resources.h"

#include <QProcess>

namespace mus {
namespace {

// The playlist script reads a few hundred bytes; one that takes this long has hung.
constexpr int kScriptTimeoutMs = 60000;

} // namespace

ScriptRun runResourceScript(const QString &name, const QString &input) {
    ScriptRun run;
    run.path = bundle::resourcePath(name);
    if (run.path.isNull()) return run;

    QProcess process;
    process.setProgram(run.path);
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted()) {
        run.status = ScriptRun::Status::NotStarted;
        run.errorText = process.errorString();
        return run;
    }
    process.write(input.toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(kScriptTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.status = ScriptRun::Status::TimedOut;
        return run;
    }
    run.status = ScriptRun::Status::Finished;
    run.output = process.readAllStandardOutput();
    run.errorText = QString::fromUtf8(process.readAllStandardError()).trimmed();
    run.succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

} // namespace mus
