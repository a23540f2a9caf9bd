#include "mus/script.h"

#include "bundle/resources.h"
#include "file_names/file_names.h"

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
    run.succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

} // namespace mus
