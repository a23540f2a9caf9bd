// make-demo OUTDIR: the content `make run` plays, synthesized here and written with the project's
// own ACM writer and archive builders.
//
//   OUTDIR/DEMO.mus            a playlist of four parts with endings, looping back to part B
//   OUTDIR/DEMO/DEMO?.acm      the parts (A-D) and their endings (AE-DE)
//   OUTDIR/game/chitin.key     a small game folder: the KEY index,
//   OUTDIR/game/data/DEMOSND.BIF   an archive of a dozen named sounds,
//   OUTDIR/game/dialog.tlk     their subtitles, and lang/de_DE/dialog.tlk in German

#include "tests/support/acm_writer.h"
#include "tests/support/game_dir.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Shared by the synthesis and the ACM encoding calls. Both must use the same rate, or the pitches
// and lengths on playback would differ from those computed here.
constexpr uint32_t kRate = 22050;
constexpr double kPi = 3.14159265358979323846;
constexpr double kBeat = 0.5; // seconds: 120 beats a minute

// A stereo mix in floating point, rendered to 16-bit at the end.
class Mix {
public:
    // Both channels get their full length here, filled with zeros, and never grow afterwards. They
    // stay equal in size, which lets the other methods check only the left one.
    explicit Mix(double seconds) : _left(frames(seconds)), _right(frames(seconds)) {}

    // Rounds to the nearest frame and expects a time that is not negative. For example, 0.005 s is
    // 110.25 frames and gives 110.
    static size_t frames(double seconds) { return static_cast<size_t>(seconds * kRate + 0.5); }
    double seconds() const { return static_cast<double>(_left.size()) / kRate; }

    // Adds voice(t) for t from 0 to length seconds, starting at start, panned from -1 to 1.
    void add(double start, double length, double pan, const std::function<double(double)> &voice) {
        // Equal-power panning: the squares of the two gains add up to 1, so loudness holds across
        // the field. Pan -1 gives 1 and 0, pan 0 gives about 0.707 on both sides, pan 1 gives 0
        // and 1.
        const double l = std::cos((pan + 1) * kPi / 4), r = std::sin((pan + 1) * kPi / 4);
        const size_t first = frames(start);
        const size_t count = frames(length);
        // A voice that runs past the end of the mix is cut there instead of extending it. Callers
        // rely on this for notes that ring on: the last melody note of part A starts at 3.5 s and
        // asks for 2 s in a mix of 4 s.
        for (size_t i = 0; i < count && first + i < _left.size(); ++i) {
            // The voice gets the time since its own start, not since the start of the mix, so its
            // envelope begins at zero wherever it is placed.
            const double v = voice(static_cast<double>(i) / kRate);
            _left[first + i] += v * l;
            _right[first + i] += v * r;
        }
    }

    // Peak-normalized to the given level, with a short fade at both ends against clicks.
    std::vector<int16_t> stereo(double level = 0.8) const { return render(level, false); }
    std::vector<int16_t> mono(double level = 0.8) const { return render(level, true); }

private:
    std::vector<int16_t> render(double level, bool mono) const {
        // Starts just above zero so that a silent mix does not divide by zero below.
        double peak = 1e-9;
        for (size_t i = 0; i < _left.size(); ++i)
            peak = std::max({peak, std::abs(_left[i]), std::abs(_right[i])});
        const double gain = level / peak * (mono ? 0.7 : 1.0);
        // 110 frames at this rate. It also smooths the voices that add() cut at the end of the
        // mix.
        const size_t fade = frames(0.005);
        std::vector<int16_t> out;
        out.reserve(_left.size() * (mono ? 1 : 2));
        for (size_t i = 0; i < _left.size(); ++i) {
            // Distance to the nearer end of the mix. The subtraction cannot wrap, because an empty
            // mix never enters the loop.
            const size_t edge = std::min(i, _left.size() - 1 - i);
            // Rises linearly from 0 on the outermost frame: 55 frames in, the factor is 0.5, and
            // from 110 on it is 1.
            const double f = edge < fade ? static_cast<double>(edge) / fade : 1.0;
            // The clamp keeps the value within the 16-bit range before the cast. The sum of both
            // channels can be larger than the single-channel peak that the gain was computed from.
            auto sample = [&](double v) {
                return static_cast<int16_t>(
                    std::lround(std::clamp(v * gain * f, -1.0, 1.0) * 32767));
            };
            if (mono) {
                out.push_back(sample(_left[i] + _right[i]));
            } else {
                // Interleaved, left first: two samples for each frame, matching the channel count
                // of 2 passed to the encoder.
                out.push_back(sample(_left[i]));
                out.push_back(sample(_right[i]));
            }
        }
        return out;
    }

    std::vector<double> _left, _right;
};

// Equal temperament: note 69 is 440 Hz and each 12 notes double the frequency, so 57 gives 220 Hz
// and 81 gives 880 Hz.
double midiHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// A plucked string: a few harmonics, quick attack, exponential decay, the upper ones faster.
std::function<double(double)> pluck(double note, double amp, double decay = 1.2) {
    // Computed once and captured by value, as in the other voice makers, so the returned function
    // stays valid after this call has ended.
    const double f = midiHz(note);
    return [=](double t) {
        const double attack = std::min(t / 0.008, 1.0);
        double v = 0;
        // Harmonic k starts at 1/k² of the fundamental's level and dies k times as fast. With a
        // decay of 1.2, the first falls to 1/e in 1.2 s and the fifth in 0.24 s.
        for (int k = 1; k <= 5; ++k)
            v += std::sin(2 * kPi * f * k * t) / (k * k) * std::exp(-t * k / decay);
        return amp * attack * v;
    };
}

// A soft pad: two detuned sines with a slow swell and release over the note's length.
std::function<double(double)> pad(double note, double amp, double length) {
    const double f = midiHz(note);
    return [=](double t) {
        // The release is measured back from the length, so the length given here should equal the
        // one given to Mix::add, or the note stops early or is cut while still sounding. With a
        // length of 1 s the pad is at full level from 0.25 s to 0.7 s.
        const double env = std::min(t / 0.25, 1.0) * std::min((length - t) / 0.3, 1.0);
        // Past the length the envelope turns negative, and the max holds it at silence. The factor
        // 1.003 makes the two sines beat slowly: at 220 Hz they differ by 0.66 Hz.
        return amp * std::max(env, 0.0) *
               (std::sin(2 * kPi * f * t) + 0.6 * std::sin(2 * kPi * f * 1.003 * t) +
                0.2 * std::sin(2 * kPi * f * 2 * t));
    };
}

// A round bass: fundamental and octave with a gentle decay.
std::function<double(double)> bass(double note, double amp, double length) {
    const double f = midiHz(note);
    return [=](double t) {
        // The last factor closes the note over its final 50 ms, since the exponential alone is
        // still well above zero when a one-second note ends.
        const double env = std::min(t / 0.02, 1.0) * std::exp(-t / 1.5) *
                           std::max(std::min((length - t) / 0.05, 1.0), 0.0);
        return amp * env * (std::sin(2 * kPi * f * t) + 0.3 * std::sin(4 * kPi * f * t));
    };
}

// A bell: the inharmonic partials of a struck bar, each dying away at its own pace.
std::function<double(double)> bell(double note, double amp, double decay = 2.0) {
    static const double ratios[] = {1.0, 2.76, 5.40, 8.93};
    static const double levels[] = {1.0, 0.5, 0.25, 0.12};
    const double f = midiHz(note);
    return [=](double t) {
        double v = 0;
        // Partial k decays k + 1 times as fast as the lowest: with a decay of 2 the four fall to
        // 1/e in 2, 1, 0.67 and 0.5 s.
        for (int k = 0; k < 4; ++k)
            v += levels[k] * std::sin(2 * kPi * f * ratios[k] * t) * std::exp(-t * (k + 1) / decay);
        return amp * std::min(t / 0.002, 1.0) * v;
    };
}

// A sung vowel: harmonics of a gliding pitch weighted by two formants, with vibrato.
std::function<double(double)> vowel(double fromHz, double toHz, double length, double f1,
                                    double f2) {
    return [=](double t) {
        const double x = t / length;
        const double f0 = fromHz + (toHz - fromHz) * x;
        // The phase is the integral of the gliding pitch, hence the division by 2. Plain f0 * t
        // would glide twice as far: from 180 to 200 Hz it would reach 220 Hz at the end. The
        // second term is the vibrato, 5.5 times a second.
        const double phase = 2 * kPi * (fromHz * t + (toHz - fromHz) * t * x / 2) +
                             0.03 * std::sin(2 * kPi * 5.5 * t);
        double v = 0;
        // The number of harmonics follows the pitch: 19 at 200 Hz. The pitch must stay above zero
        // through the whole glide, or this loop would not end.
        for (int k = 1; k * f0 < 4000; ++k) {
            const double h = k * f0;
            // Each formant is a bell curve around its centre frequency, the second at 0.6 of the
            // first. The small 0.05 / k term keeps harmonics far from both formants faintly
            // audible.
            const double w = std::exp(-std::pow((h - f1) / 120, 2)) +
                             0.6 * std::exp(-std::pow((h - f2) / 180, 2)) + 0.05 / k;
            v += w * std::sin(k * phase);
        }
        const double env =
            std::min(t / 0.05, 1.0) * std::max(std::min((length - t) / 0.1, 1.0), 0.0);
        return env * v;
    };
}

// Start and length in beats, counted from the start of the part, and the pitch as a MIDI number.
// {4, 1.5, 77} starts at 2 s and is held for 0.75 s before its ring.
struct Note {
    double beat, beats, pitch;
};

// One part: chords (root pitches of triads, two beats each), a bass on each root and a melody.
Mix part(const std::vector<std::vector<double>> &chords, const std::vector<Note> &melody,
         double beats, double tail = 0.0) {
    // The beats should be twice the number of chords, as nothing here checks it; the tail is in
    // seconds. Four chords and 8 beats last 4 s; an ending of two chords, 4 beats and a tail of
    // 1.5 lasts 3.5 s.
    Mix mix(beats * kBeat + tail);
    for (size_t i = 0; i < chords.size(); ++i) {
        // Only the last chord is stretched by the tail. In a 3.5 s ending the second chord starts
        // at 1 s and lasts 2.5 s, right to the end.
        const double start = i * 2 * kBeat,
                     length = 2 * kBeat + (i + 1 == chords.size() ? tail : 0);
        for (size_t j = 0; j < chords[i].size(); ++j)
            mix.add(start, length, j % 2 ? -0.4 : 0.4, pad(chords[i][j], 0.08, length));
        // The first pitch of a chord is taken as its root and played two octaves lower, so 60
        // becomes 36. Every chord needs at least one pitch.
        mix.add(start, length, 0.0, bass(chords[i][0] - 24, 0.35, length));
    }
    // Each note rings 1.5 s beyond its written length, overlapping the next ones.
    for (const Note &n : melody)
        mix.add(n.beat * kBeat, n.beats * kBeat + 1.5, 0.15, pluck(n.pitch, 0.3));
    return mix;
}

// C major around middle C: triads as MIDI pitches.
const std::vector<double> C = {60, 64, 67}, Am = {57, 60, 64}, F = {53, 57, 60}, G = {55, 59, 62},
                          Em = {52, 55, 59}, Dm = {50, 53, 57}, G7 = {55, 59, 65};

struct Piece {
    std::string name;
    Mix mix;
};

// The names become the file names in main() and must match those in the playlist text there. The
// four looping parts have no tail and last exactly 4 s, so their final notes are cut at the loop
// point.
std::vector<Piece> music() {
    std::vector<Piece> pieces;
    pieces.push_back({"A", part({C, Am, F, G},
                                {{0, 1, 72},
                                 {1, 1, 76},
                                 {2, 1, 79},
                                 {3, 1, 76},
                                 {4, 1.5, 77},
                                 {5.5, 0.5, 76},
                                 {6, 1, 74},
                                 {7, 1, 71}},
                                8)});
    pieces.push_back({"B", part({F, G, Em, Am},
                                {{0, 0.5, 77},
                                 {0.5, 0.5, 76},
                                 {1, 1, 74},
                                 {2, 1.5, 74},
                                 {3.5, 0.5, 72},
                                 {4, 1, 71},
                                 {5, 1, 67},
                                 {6, 2, 72}},
                                8)});
    pieces.push_back({"C", part({Dm, G, Em, Am},
                                {{0, 1, 74},
                                 {1, 0.5, 77},
                                 {1.5, 0.5, 81},
                                 {2, 2, 79},
                                 {4, 1, 76},
                                 {5, 1, 79},
                                 {6, 1, 76},
                                 {7, 1, 72}},
                                8)});
    pieces.push_back({"D", part({F, G, C, G},
                                {{0, 1, 81},
                                 {1, 1, 77},
                                 {2, 1, 74},
                                 {3, 1, 79},
                                 {4, 1.5, 76},
                                 {5.5, 0.5, 74},
                                 {6, 2, 74}},
                                8)});
    // Endings: a cadence onto C that rings out.
    pieces.push_back({"AE", part({G, C}, {{0, 1, 74}, {1, 1, 71}, {2, 2, 72}}, 4, 1.5)});
    pieces.push_back({"BE", part({G7, C}, {{0, 2, 77}, {2, 2, 76}}, 4, 1.5)});
    // Three chords, so 6 beats: 3 s and the tail make 4.5 s.
    pieces.push_back(
        {"CE", part({F, G7, C}, {{0, 1, 72}, {1, 1, 69}, {2, 2, 71}, {4, 2, 72}}, 6, 1.5)});
    pieces.push_back(
        {"DE", part({G, C}, {{0, 0.5, 79}, {0.5, 0.5, 77}, {1, 1, 74}, {2, 2, 84}}, 4, 1.5)});
    return pieces;
}

struct Sound {
    std::string name;
    std::string english, german; // subtitles; empty: no table entry
    bool voice;                  // mono WAVC, as the games store speech
    Mix mix;
};

// Strikes the notes one step apart and lets each ring until the end of the mix. Two notes with a
// step of 0.25 and a decay of 1.2 take 0.5 + 1.8 = 2.3 s.
Mix chimes(std::vector<double> notes, double step, double decay) {
    Mix mix(step * static_cast<double>(notes.size()) + decay * 1.5);
    for (size_t i = 0; i < notes.size(); ++i)
        mix.add(step * i, mix.seconds() - step * i, i % 2 ? -0.5 : 0.5, bell(notes[i], 0.5, decay));
    return mix;
}

// Sings the syllables in turn with gaps of 50 ms. The length must be summed first because a mix
// cannot grow: syllables of 0.25 and 0.45 s need 1 s, start at 0.05 and 0.35 s, and leave 0.2 s of
// silence at the end.
Mix voice(std::vector<std::array<double, 4>> syllables) {
    double length = 0.2;
    for (const auto &s : syllables) length += s[2] + 0.05;
    Mix mix(length);
    double at = 0.05;
    for (const auto &s : syllables) {
        // {from Hz, to Hz, seconds, vowel}: 0 "ah", 1 "oh", 2 "ee".
        static const double formants[3][2] = {{730, 1090}, {570, 840}, {300, 2300}};
        // Used as an index without a check, so the fourth number of a syllable must be 0, 1 or 2.
        const int v = static_cast<int>(s[3]);
        mix.add(at, s[2], 0.0, vowel(s[0], s[1], s[2], formants[v][0], formants[v][1]));
        at += s[2] + 0.05;
    }
    return mix;
}

std::vector<Sound> sounds() {
    std::vector<Sound> list;
    list.push_back({"CHIME01", "A bright chime rings.", "Ein heller Glockenton erklingt.", false,
                    chimes({84}, 0.0, 1.2)});
    list.push_back({"CHIME02", "Two chimes, rising.", "Zwei Glockentöne, aufsteigend.", false,
                    chimes({79, 84}, 0.25, 1.2)});
    list.push_back({"BELL01", "The temple bell tolls.", "Die Tempelglocke läutet.", false,
                    chimes({55, 55}, 1.2, 2.5)});
    list.push_back({"GONG01", "A deep gong resounds.", "Ein tiefer Gong hallt nach.", false,
                    chimes({43}, 0.0, 3.0)});
    Mix harp(2.5);
    // The strings follow each other by 60 ms and move from pan -0.8 to 0.64. Each is given just
    // the time left in the mix.
    for (int i = 0; i < 10; ++i)
        harp.add(i * 0.06, 2.5 - i * 0.06, -0.8 + 0.16 * i,
                 pluck(std::vector<double>{60, 62, 64, 67, 69, 72, 74, 76, 79, 81}[i], 0.3));
    list.push_back({"HARP01", "A harp glissando.", "Ein Harfenglissando.", false, harp});
    Mix chord(2.0);
    // The pitch sets the delay, so the chord is rolled from low to high: 0, 30, 70 and 120 ms.
    for (double n : {57.0, 60.0, 64.0, 69.0}) chord.add((n - 57) * 0.01, 1.9, 0.0, pluck(n, 0.3));
    list.push_back({"HARP02", "A harp chord, gently plucked.", "Ein sanft gezupfter Harfenakkord.",
                    false, chord});
    list.push_back({"VOICE01", "Greetings, traveller.", "Sei gegrüßt, Reisender.", true,
                    voice({{{180, 200, 0.25, 2}}, {{210, 160, 0.45, 0}}})});
    list.push_back({"VOICE02", "Hmm? What is it?", "Hm? Was gibt es?", true,
                    voice({{{150, 140, 0.3, 1}}, {{160, 240, 0.35, 0}}})});
    list.push_back({"VOICE03", "Farewell, and safe roads.", "Lebe wohl, und gute Reise.", true,
                    voice({{{200, 190, 0.3, 0}}, {{190, 170, 0.25, 2}}, {{170, 130, 0.5, 1}}})});
    list.push_back({"MAGIC01", "A spell shimmers into being.", "Ein Zauber flirrt auf.", false,
                    chimes({72, 76, 79, 83, 86, 88, 91, 95}, 0.07, 0.8)});
    list.push_back({"CAFE01", "Élan! The café's door bell.", "Schwung! Die Türglocke des Cafés.",
                    false, chimes({88, 84}, 0.12, 0.6)});
    // No subtitle: the browser shows the name alone.
    list.push_back({"COIN01", "", "", false, chimes({96, 98, 95}, 0.05, 0.25)});
    return list;
}

// Replaces an existing file and creates missing folders. A failed open leaves the stream in its
// error state, so the single check after the write catches that too; main() reports the exception.
void writeFile(const fs::path &path, const std::vector<uint8_t> &bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-demo OUTDIR\n");
        return 2;
    }
    try {
        const fs::path out = argv[1];
        for (const Piece &piece : music())
            writeFile(out / "DEMO" / ("DEMO" + piece.name + ".acm"),
                      support::encodeLosslessACM(piece.mix.stereo(), 2, kRate));
        // The names and the count of 4 must be kept in step with music(): each entry line names a
        // part and, after @TAG, its ending. The B after D is the loop back.
        const std::string mus = "DEMO\n4\nA @TAG AE\nB @TAG BE\nC @TAG CE\nD B @TAG DE\n";
        writeFile(out / "DEMO.mus", std::vector<uint8_t>(mus.begin(), mus.end()));

        support::GameDir game;
        std::vector<support::GameSound> archive;
        std::vector<support::TlkEntry> german;
        for (const Sound &s : sounds()) {
            // The channel count must agree with the samples: mono() yields one per frame, stereo()
            // two.
            archive.push_back({s.name,
                               s.voice ? support::encodeLosslessACM(s.mix.mono(), 1, kRate, true)
                                       : support::encodeLosslessACM(s.mix.stereo(), 2, kRate),
                               s.english});
            // Entries are keyed by the sound's name; a sound without German text is left out of
            // the localized table.
            if (!s.german.empty()) german.push_back({s.name, s.german, std::nullopt});
        }
        game.addArchive("data:DEMOSND.BIF", archive, 1, support::BiffForm::Bifc);
        game.writeIndex();
        game.writeLocalizedTlk("de_DE", german);
        // Needed for a second run into the same folder, since the recursive copy fails on files
        // that already exist. Everything under OUTDIR/game is lost. OUTDIR itself exists by now,
        // because the music was written first.
        fs::remove_all(out / "game");
        fs::copy(game.root(), out / "game", fs::copy_options::recursive);
        // The copy keeps the private temporary folder's mode.
        fs::permissions(out / "game", fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "make-demo: %s\n", error.what());
        return 1;
    }
    return 0;
}
