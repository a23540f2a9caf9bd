#include "playback/audio_output.h"

#include "playback/mixer.h"
#include "playback/sdl_audio_output.h"

namespace playback {

namespace {
AudioOutputFactory &factory() {
    static AudioOutputFactory f;
    return f;
}
} // namespace

void setAudioOutputFactory(AudioOutputFactory f) {
    // The next output comes from the new factory.
    Mixer::shared().close();
    factory() = std::move(f);
}

std::unique_ptr<AudioOutput> makeAudioOutput() {
    if (factory()) return factory()();
    return std::make_unique<SDLAudioOutput>();
}

} // namespace playback
