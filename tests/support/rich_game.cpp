/*
 * Builds a small game folder on disk and keeps in memory what a reader should get back from it.
 * The constructor works in a fixed order: it makes the sounds and their archives, spoils three of
 * the archives, writes the index and the text tables, then adds the loose files and the playlist.
 * The two maps are corrected along the way, so that they end up holding what can be read and a
 * test can compare a catalog's results with them.
 */
#include "tests/support/rich_game.h"

#include "tests/support/acm_writer.h"

#include <filesystem>

namespace support {

const std::map<std::string, std::string> &RichGame::englishTexts() {
    static const std::map<std::string, std::string> texts = {
        {"BELL01", "The bell tolls."},      {"HARP02", "A harp plays."},
        {"WIND01", "The wind howls."},      {"DRUM01", "Drums in the deep."},
        {"VOICE01", "Hello, traveller."},   {"LOST01", "Lost and gone."},
        {"CRACK01", "A crack of thunder."},
    };
    return texts;
}

// WIND01, DRUM01 and CRACK01 have an English text but no German one. The escapes are the two UTF-8
// bytes of one letter; the u after them ends the second escape because it is no hex digit.
const std::map<std::string, std::string> &RichGame::germanTexts() {
    static const std::map<std::string, std::string> texts = {
        {"BELL01", "Die Glocke l\xc3\xa4utet."},
        {"HARP02", "Eine Harfe spielt."},
        {"VOICE01", "Hallo, Reisender."},
        {"LOST01", "Verloren."},
    };
    return texts;
}

RichGame::RichGame() {
    // A Tone draws nothing from its seed, so channels and length are what set these sounds apart.
    uint32_t seed = 1;
    // Each a different sound: mono ones as WAVC, as the games' voices are.
    const auto sound = [&](const std::string &name, uint32_t channels, uint64_t frames) {
        Pcm pcm = makeSignal(Signal::Tone, 22050, channels, frames, seed++);
        std::vector<uint8_t> bytes = encodeLosslessACM(pcm.samples, channels, 22050, channels == 1);
        // Moves the samples away, so the encoding above has to come first.
        _sounds.emplace(name, std::move(pcm));
        _files.emplace(name, bytes);
        // A name without an English text, such as GONG01, gets an empty one.
        const auto text = englishTexts().find(name);
        return GameSound{name, bytes, text == englishTexts().end() ? "" : text->second};
    };
    _dir.addArchive("data:sounds.bif",
                    {sound("BELL01", 1, 800), sound("HARP02", 2, 1200), sound("GONG01", 1, 500)}, 1,
                    BiffForm::Plain, "DATA/SOUNDS.BIF");
    _dir.addArchive("cached.bif", {sound("WIND01", 2, 900)}, 2, BiffForm::Bif);
    _dir.addArchive("music:cd2sounds.bif", {sound("DRUM01", 2, 1000), sound("TABLA01", 1, 700)}, 8,
                    BiffForm::Bifc, "CD2/Music/CD2Sounds.BIF");
    _dir.addArchive("data:locvoice.bif", {sound("VOICE01", 1, 600)}, 1, BiffForm::Plain,
                    "lang/de_DE/locvoice.bif");
    const std::string gone = _dir.addArchive("data:gone.bif", {sound("LOST01", 1, 300)});
    const std::string broken = _dir.addArchive("data:broken.bif", {sound("CRACK01", 1, 300)}, 4);
    const std::string badzip =
        _dir.addArchive("data:badzip.bif", {sound("FIZZ01", 1, 300)}, 16, BiffForm::Bifc);
    // These went through sound() like the rest and have to leave both maps again.
    for (const char *unreadable : {"LOST01", "CRACK01", "FIZZ01"}) {
        _sounds.erase(unreadable);
        _files.erase(unreadable);
    }
    // Each archive was made whole first; now one is deleted and two are overwritten at the paths
    // addArchive returned.
    std::filesystem::remove(gone);
    _dir.write(std::filesystem::relative(broken, _dir.root()).string(), bytesOf("not an archive"));
    _dir.write(std::filesystem::relative(badzip, _dir.root()).string(),
               buildBifc(buildBiff({{makeLocator(6, 0), 4, bytesOf("sound")}}),
                         {{.length = 8, .corrupt = true}}));
    _dir.writeIndex("dialog.tlk", "CHITIN.KEY");
    std::vector<TlkEntry> german;
    for (const auto &[name, text] : germanTexts()) german.push_back({name, text, std::nullopt});
    _dir.writeLocalizedTlk("de_DE", german);

    // The override's BELL01 is another sound than the archive's.
    Pcm loose = makeSignal(Signal::Tone, 22050, 1, 450, seed++);
    // Assigned, not emplaced: BELL01 is already in both maps, and emplace would keep the archive's
    // version.
    _files["BELL01"] = encodeLosslessACM(loose.samples, 1, 22050, true);
    _sounds["BELL01"] = std::move(loose);
    _dir.write("Override/BELL01.WAV", _files["BELL01"]);
    Pcm extra = makeSignal(Signal::Tone, 22050, 2, 350, seed++);
    _files["Extra"] = encodeLosslessACM(extra.samples, 2, 22050, false);
    _sounds["Extra"] = std::move(extra);
    _dir.write("Override/Extra.wav", _files["Extra"]);
    Pcm music = makeSignal(Signal::Tone, 22050, 2, 2000, seed++);
    _dir.write("music/BC1/BC1A.acm", encodeLosslessACM(music.samples, 2, 22050, false));
    // The playlist goes into _files only; the music it plays is in neither map.
    _files["BC1"] = bytesOf("BC1\n1\nA\n");
    _dir.write("music/BC1.mus", _files["BC1"]);
}

} // namespace support
