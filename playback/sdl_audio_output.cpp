#include "playback/sdl_audio_output.h"

#include "base/log.h"
#include "playback/reasons.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace playback {

namespace {

constexpr Uint16 kFramesPerPull = 1024;
constexpr double kMaxRate = 1e6;

// SDL's audio subsystem is process-wide: initialised once, and switched to the dummy driver at
// most once. Quitting the subsystem closes every device, so that switch happens only while no
// device of ours is open.
std::mutex gAudioMutex;
bool gAudioReady = false;
bool gFellBack = false;
int gOpenDevices = 0;

// A rate as the reasons write it, in whole hertz.
std::string hertz(double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", rate);
    return text;
}

bool userChoseDriver() {
    const char *driver = std::getenv("SDL_AUDIODRIVER");
    return driver && *driver;
}

bool fallBackToDummyLocked(const char *reason) {
    if (gFellBack || gOpenDevices > 0 || userChoseDriver()) return false;
    gFellBack = true;
    if (gAudioReady) SDL_AudioQuit();
    gAudioReady = SDL_AudioInit("dummy") == 0;
    if (gAudioReady)
        base::log("WARNING: no audio device could be opened (%s); playing silently", reason);
    return gAudioReady;
}

base::Status initAudioLocked() {
    if (gAudioReady) return {};
    // The programs handle SIGINT and SIGTERM themselves; SDL's handlers would swallow them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        gAudioReady = true;
        return {};
    }
    const std::string error = SDL_GetError();
    if (fallBackToDummyLocked(error.c_str())) return {};
    return base::Failure(base::Text(reason("__AUDIO_NOT_SET_UP__"), {error}));
}

} // namespace

bool fellBackToSilence() {
    std::lock_guard lock(gAudioMutex);
    return gFellBack && gAudioReady;
}

SDLAudioOutput::~SDLAudioOutput() {
    close();
}

base::Status SDLAudioOutput::open(double rate, RenderCallback callback, void *context) {
    if (!(rate >= 1 && rate <= kMaxRate))
        return base::Failure(base::Text(reason("__NO_DEVICE_AT_RATE__"), {hertz(rate)}));
    close();
    _rate = static_cast<int>(rate);
    _callback = callback;
    _context = context;
    // Buffers for the largest pull SDL asks for; the callback never allocates.
    _maxFrames = kFramesPerPull;
    _left.assign(_maxFrames, 0.0f);
    _right.assign(_maxFrames, 0.0f);
    SDL_AudioSpec want{};
    want.freq = _rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kFramesPerPull;
    want.callback = &SDLAudioOutput::fill;
    want.userdata = this;
    std::lock_guard lock(gAudioMutex);
    if (base::Status ready = initAudioLocked(); !ready) return ready;
    _device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (_device == 0 && fallBackToDummyLocked(SDL_GetError()))
        _device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (_device == 0)
        return base::Failure(
            base::Text(reason("__NO_AUDIO_DEVICE__"), {std::string(SDL_GetError())}));
    ++gOpenDevices;
    return {};
}

base::Status SDLAudioOutput::start() {
    if (_device == 0) return base::Failure(reason("__AUDIO_DEVICE_CLOSED__"));
    SDL_PauseAudioDevice(_device, 0);
    return {};
}

void SDLAudioOutput::stop() {
    // Returns once the callback has finished; none follows until the device is resumed.
    if (_device != 0) SDL_PauseAudioDevice(_device, 1);
}

void SDLAudioOutput::close() {
    if (_device == 0) return;
    std::lock_guard lock(gAudioMutex);
    SDL_CloseAudioDevice(_device);
    _device = 0;
    --gOpenDevices;
}

void SDLAudioOutput::fill(void *userdata, uint8_t *stream, int len) {
    auto *self = static_cast<SDLAudioOutput *>(userdata);
    float *out = reinterpret_cast<float *>(stream);
    uint32_t frames = static_cast<uint32_t>(len) / (2 * sizeof(float));
    while (frames > 0) {
        uint32_t n = std::min(frames, self->_maxFrames);
        self->_callback(self->_context, n, self->_left.data(), self->_right.data());
        for (uint32_t i = 0; i < n; ++i) {
            *out++ = self->_left[i];
            *out++ = self->_right[i];
        }
        frames -= n;
    }
}

} // namespace playback
