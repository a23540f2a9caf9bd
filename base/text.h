#pragma once

// Words for people, in any language: a phrase of a layer's catalog (its reasons.h) with its
// arguments. The command line and the logs read its English; the windows look its key up in the
// string tables and fill the translation with the arguments, themselves translated.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// A catalog's entry: the key of the string tables ("__FILE_IS_EMPTY__") and the English, a
// clause (no capital, no full stop) whose arguments are written "%@" and filled in order.
struct Phrase {
    std::string_view key;
    std::string_view english;
};

// The entry of a catalog for a key; a key the catalog lacks does not compile.
template <std::size_t N>
consteval const Phrase &phrase(const Phrase (&catalog)[N], std::string_view key) {
    for (const Phrase &p : catalog)
        if (p.key == key) return p;
    throw "the catalog has no phrase under this key";
}

// Each "%@" of format takes the next argument in order, "%%" is a percent sign; a "%@" past the
// last argument stays as it is.
std::string fillFormat(std::string_view format, const std::vector<std::string> &arguments);

class Text {
public:
    // Words that no catalog holds and that read the same in every language: a number, a file name,
    // a library's or a script's own message.
    Text(std::string words) : _words(std::move(words)) {}
    Text(const char *words) : _words(words) {}
    // A phrase of a catalog (which outlives the text) with its arguments.
    Text(const Phrase &phrase, std::vector<Text> arguments = {})
        : _phrase(&phrase), _arguments(std::move(arguments)) {}
    Text(const Phrase &&, std::vector<Text> = {}) = delete;

    // Null for words.
    const Phrase *phrase() const { return _phrase; }
    const std::vector<Text> &arguments() const { return _arguments; }
    // The words; empty for a phrase.
    const std::string &words() const { return _words; }

    // The phrase's English with its arguments' English in their places, or the words.
    std::string english() const;

private:
    const Phrase *_phrase = nullptr;
    std::string _words;
    std::vector<Text> _arguments;
};

} // namespace base
