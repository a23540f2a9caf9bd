/*
 * Builds the English of a text, filling a phrase's placeholders with its arguments, which may be
 * phrases themselves.
 */
#include "base/text.h"

namespace base {

std::string fillFormat(std::string_view format, const std::vector<std::string> &arguments) {
    std::string out;
    out.reserve(format.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // Inserted arguments are not scanned again, so a "%@" inside one stays literal. "%@ of
        // 100%%" with "3" gives "3 of 100%".
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == '@' && next < arguments.size()) {
                out += arguments[next++];
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

std::string Text::english() const {
    if (!_phrase) return _words;
    std::vector<std::string> arguments;
    arguments.reserve(_arguments.size());
    for (const Text &argument : _arguments) arguments.push_back(argument.english());
    return fillFormat(_phrase->english, arguments);
}

} // namespace base
