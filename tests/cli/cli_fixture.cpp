#include "tests/cli/cli_fixture.h"

#include "tests/support/acm_writer.h"
#include "tests/support/patience.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <stdexcept>

namespace clitest {

namespace {

// QProcess wants an application object; one serves every test.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "cli_tests";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) _app = new QCoreApplication(argc, argv);
    }

private:
    QCoreApplication *_app = nullptr;
};

const auto *const gQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

CliRun runCli(const QStringList &arguments, const std::map<QString, QString> &environment,
              const QString &dir) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Texts in English unless a test asks for another language; no sound card needed.
    env.insert("LANGUAGE", "en");
    env.insert("SDL_AUDIODRIVER", "dummy");
    for (const auto &[key, value] : environment) env.insert(key, value);
    process.setProcessEnvironment(env);
    if (!dir.isEmpty()) process.setWorkingDirectory(dir);
    process.start(SKALDWICK_CLI, arguments);
    CliRun run;
    if (!process.waitForStarted() || !process.waitForFinished(support::kPatienceMs)) {
        process.kill();
        process.waitForFinished();
        run.err = "did not run to its end: " + process.errorString();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

support::Pcm sound(uint32_t channels, uint64_t frames, uint32_t seed, uint32_t rate) {
    return support::makeSignal(support::Signal::ToneAndNoise, rate, channels, frames, seed);
}

std::vector<uint8_t> acm(const support::Pcm &pcm, bool wavc) {
    return support::encodeLosslessACM(pcm.samples, pcm.channels, pcm.rate, wavc);
}

support::Pcm readAudioFile(const std::string &path, int *container) {
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    support::Pcm pcm;
    pcm.samples.clear();
    if (!file) return pcm;
    if (container) *container = info.format & SF_FORMAT_TYPEMASK;
    pcm.rate = static_cast<uint32_t>(info.samplerate);
    pcm.channels = static_cast<uint32_t>(info.channels);
    pcm.samples.resize(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_short(file, pcm.samples.data(), info.frames);
    pcm.samples.resize(static_cast<size_t>(got * info.channels));
    sf_close(file);
    return pcm;
}

std::string writeAudioFile(const std::string &path, const support::Pcm &pcm, int format) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(pcm.rate);
    info.channels = static_cast<int>(pcm.channels);
    info.format = format;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    const auto frames = static_cast<sf_count_t>(pcm.frames());
    const bool written = sf_writef_short(file, pcm.samples.data(), frames) == frames;
    sf_close(file);
    if (!written) throw std::runtime_error(path + ": not all frames were written");
    return path;
}

std::vector<int16_t> concatenated(const std::vector<const support::Pcm *> &sounds) {
    std::vector<int16_t> all;
    for (const support::Pcm *s : sounds)
        all.insert(all.end(), s->samples.begin(), s->samples.end());
    return all;
}

QString q(const std::string &text) {
    return QString::fromStdString(text);
}

} // namespace clitest
