#pragma once

// Shared by the playback tests: lossless ACM files with known samples, a manual output the test
// pulls, the SDL output with its buffers counted, notifications the test delivers by hand, a
// delegate that counts, and captured log lines.

#include "playback/acm_delegate.h"
#include "playback/audio_output.h"
#include "playback/notifications.h"
#include "playback/renderer.h"
#include "playback/sdl_audio_output.h"
#include "tests/support/acm_writer.h"
#include "tests/support/log_capture.h"
#include "tests/support/manual_audio_output.h"
#include "tests/support/patience.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace playtest {

// Known samples of one sound, interleaved.
struct Clip {
    std::vector<int16_t> samples;
    uint32_t channels = 2;
    uint64_t frames() const { return samples.size() / channels; }
    int16_t at(uint64_t frame, uint32_t channel) const {
        return samples[frame * channels + channel];
    }
};

// Never zero, so silence is told apart from sound; the tag keeps sounds apart from each other.
inline Clip makeClip(uint64_t frames, uint32_t channels, int tag) {
    Clip clip{std::vector<int16_t>(frames * channels), channels};
    for (uint64_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c) {
            int v = 1 + static_cast<int>((tag * 4099 + f * 37 + c * 1013) % 32000);
            clip.samples[f * channels + c] = static_cast<int16_t>((f + c + tag) % 2 ? -v : v);
        }
    return clip;
}

// ACM files of known samples in a private directory; mono files use the WAVC layout.
class Files {
public:
    std::string add(const std::string &name, const Clip &clip, uint32_t rate = 22050,
                    uint32_t rowCount = 1024) {
        std::string path =
            dir.write(name, support::encodeLosslessACM(clip.samples, clip.channels, rate,
                                                       clip.channels == 1, rowCount));
        clips[path] = clip;
        return path;
    }
    std::string add(const std::string &name, uint64_t frames, int tag, uint32_t channels = 2) {
        return add(name, makeClip(frames, channels, tag));
    }
    const Clip &clip(const std::string &path) const { return clips.at(path); }
    std::string missing(const std::string &name) const { return (dir.path() / name).string(); }

    support::TempDir dir;
    std::map<std::string, Clip> clips;
};

inline float expectedSample(int16_t sample, double amp) {
    float value = static_cast<float>(sample) / 32767.0f;
    auto gain = static_cast<float>(amp);
    return gain != 1.0f ? value * gain : value;
}

// Output frames [at, at + count) hold clip frames [from, from + count) at the given gain.
inline ::testing::AssertionResult holds(const support::ManualAudioOutput &out, size_t at,
                                        const Clip &clip, uint64_t from, size_t count,
                                        double amp = 0.5) {
    if (at + count > out.left().size())
        return ::testing::AssertionFailure() << "pull of " << out.left().size() << " frames";
    for (size_t i = 0; i < count; ++i) {
        float l = expectedSample(clip.at(from + i, 0), amp);
        float r = clip.channels > 1 ? expectedSample(clip.at(from + i, 1), amp) : l;
        if (out.left()[at + i] != l || out.right()[at + i] != r)
            return ::testing::AssertionFailure()
                   << "frame " << at + i << ": " << out.left()[at + i] << "/" << out.right()[at + i]
                   << ", expected clip frame " << from + i << ": " << l << "/" << r;
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult silent(const support::ManualAudioOutput &out, size_t at,
                                         size_t count) {
    for (size_t i = at; i < at + count; ++i)
        if (out.left()[i] != 0.0f || out.right()[i] != 0.0f)
            return ::testing::AssertionFailure() << "frame " << i << " is not silent";
    return ::testing::AssertionSuccess();
}

// While it lives the process's output is SDL's, seen through a wrapper that counts the buffers
// its thread has played, so that a test waits for the next buffer instead of polling.
class PlayedBuffers {
public:
    PlayedBuffers() {
        playback::setAudioOutputFactory([this] {
            return std::make_unique<Output>(std::make_unique<playback::SDLAudioOutput>(), *this);
        });
    }
    ~PlayedBuffers() { playback::setAudioOutputFactory({}); }

    // Buffer by buffer until done() holds, delivering the notifications the audio thread noted
    // before each look when deliver is on; false when no buffer came within the patience.
    bool deliverUntil(const std::function<bool()> &done, bool deliver = true) {
        const auto deadline = std::chrono::steady_clock::now() + support::kPatience;
        std::unique_lock lock(_mutex);
        for (;;) {
            const uint64_t seen = _played;
            lock.unlock();
            if (deliver) playback::deliverNotifications();
            if (done()) return true;
            lock.lock();
            if (!_next.wait_until(lock, deadline, [&] { return _played != seen; })) return false;
        }
    }

private:
    // Hands each pull to the mixer's callback, then tells the test.
    class Output : public playback::AudioOutput {
    public:
        Output(std::unique_ptr<playback::AudioOutput> device, PlayedBuffers &buffers)
            : _device(std::move(device)), _buffers(buffers) {}
        base::Status open(double rate, playback::RenderCallback callback, void *context) override {
            _callback = callback;
            _context = context;
            return _device->open(rate, &Output::render, this);
        }
        base::Status start() override { return _device->start(); }
        void stop() override { _device->stop(); }
        void close() override { _device->close(); }
        uint32_t maxFrames() const override { return _device->maxFrames(); }
        double rate() const override { return _device->rate(); }

    private:
        static void render(void *self, uint32_t frames, float *left, float *right) {
            auto *output = static_cast<Output *>(self);
            output->_callback(output->_context, frames, left, right);
            {
                std::lock_guard lock(output->_buffers._mutex);
                ++output->_buffers._played;
            }
            output->_buffers._next.notify_all();
        }

        std::unique_ptr<playback::AudioOutput> _device;
        PlayedBuffers &_buffers;
        playback::RenderCallback _callback = nullptr;
        void *_context = nullptr;
    };

    std::mutex _mutex;
    std::condition_variable _next;
    uint64_t _played = 0;
};

// While it lives the process's output is a manual one, opened when the first renderer starts;
// the test pulls it and delivers the notifications.
class Harness {
public:
    explicit Harness(uint32_t maxFrames = 4096, std::string openFailure = {}) {
        playback::setAudioOutputFactory([this, maxFrames, openFailure] {
            auto output = std::make_unique<support::ManualAudioOutput>(maxFrames, openFailure);
            outputs.push_back(output.get());
            return output;
        });
    }
    ~Harness() { playback::setAudioOutputFactory({}); }
    // The process's output, made when a renderer started.
    support::ManualAudioOutput &output() { return *outputs.back(); }
    void deliver() { playback::deliverNotifications(); }

    std::vector<support::ManualAudioOutput *> outputs;
};

// Counts what arrives and remembers the state at each epilogue notification.
class Recorder : public ACM {
public:
    void acmDidFinishPlaying(ACMRenderer *r) override {
        ++finished;
        last = r;
    }
    void acmProgress(ACMRenderer *r) override {
        ++progress;
        last = r;
    }
    void acmEpilogueStateChanged(ACMRenderer *r) override {
        states.push_back(r->epilogueState());
        last = r;
    }
    void acmExportProgress(ACMRenderer *) override { ++exportBlocks; }

    int finished = 0;
    int progress = 0;
    int exportBlocks = 0;
    std::vector<int32_t> states;
    ACMRenderer *last = nullptr;
};

using support::LogCapture;

} // namespace playtest
