#pragma once

// Runs the built skaldwick-cli as a user would, and builds the files it is run on.

#include "tests/support/temp_dir.h"
#include "tests/support/vorbis_writer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace clitest {

struct CliRun {
    int status = -1;
    QString out, err;
};

// Runs the tool with the arguments, in dir when given, with the extra environment variables.
CliRun runCli(const QStringList &arguments, const std::map<QString, QString> &environment = {},
              const QString &dir = {});

// The tool started with the arguments as runCli starts it (its output goes nowhere), held at its
// first write into a temporary file beside an output (tests/support/hold): one byte arrives on
// ready once it got there. pid -1 when it could not start. The caller ends it and waits for it.
struct HeldCli {
    pid_t pid = -1;
    int ready = -1;
};
HeldCli startHeldCli(const QStringList &arguments);

// A sound of frames frames, different for every seed.
support::Pcm sound(uint32_t channels, uint64_t frames, uint32_t seed, uint32_t rate = 22050);
// The losslessly encoded ACM stream (WAVC when wavc) of the sound.
std::vector<uint8_t> acm(const support::Pcm &pcm, bool wavc = false);

// Samples of an audio file through libsndfile; rate and channels as the file says, and its
// container (SF_FORMAT_AIFF, ...) in container when given. Empty when it cannot be read.
support::Pcm readAudioFile(const std::string &path, int *container = nullptr);

// The samples of the sounds one after the other.
std::vector<int16_t> concatenated(const std::vector<const support::Pcm *> &sounds);

QString q(const std::string &text);

} // namespace clitest
