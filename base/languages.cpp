/*
 * Answers which languages the user prefers, from a replaceable provider or, without one, from the
 * locale environment. The provider sits in one shared object whose mutex guards both replacing and
 * copying it.
 */
#include "base/languages.h"

#include <cstdlib>
#include <mutex>

namespace base {
namespace {

// Replaced from any thread, asked from any thread.
struct SharedProvider {
    std::mutex mutex;
    LanguagesProvider provider;
};

SharedProvider &shared() {
    static SharedProvider s;
    return s;
}

// "de_DE.UTF-8@euro" -> "de-DE"; "C" and "POSIX" name no language.
std::string identifierFromLocale(std::string s) {
    if (auto cut = s.find_first_of(".@"); cut != std::string::npos) s.resize(cut);
    if (s.empty() || s == "C" || s == "POSIX") return {};
    for (char &c : s)
        if (c == '_') c = '-';
    return s;
}

} // namespace

std::vector<std::string> languagesFromEnvironment() {
    std::vector<std::string> out;
    if (const char *language = std::getenv("LANGUAGE"); language && *language) {
        std::string all = language;
        size_t start = 0;
        // A trailing colon gives one last empty piece, which is dropped; start then passes the
        // size and the loop ends.
        while (start <= all.size()) {
            size_t end = all.find(':', start);
            if (end == std::string::npos) end = all.size();
            if (auto id = identifierFromLocale(all.substr(start, end - start)); !id.empty())
                out.push_back(id);
            start = end + 1;
        }
        // A list naming no language, such as "C", falls through to the variables below.
        if (!out.empty()) return out;
    }
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char *v = std::getenv(name); v && *v) {
            if (auto id = identifierFromLocale(v); !id.empty()) out.push_back(id);
            // The first non-empty variable decides even when it names no language: LC_ALL=C with
            // LANG=de_DE gives an empty list.
            break;
        }
    }
    return out;
}

std::vector<std::string> preferredLanguages() {
    LanguagesProvider p;
    {
        // Copied under the lock but called outside it, so a slow provider holds up nobody and may
        // itself replace the provider.
        std::lock_guard lock(shared().mutex);
        p = shared().provider;
    }
    return p ? p() : languagesFromEnvironment();
}

void setPreferredLanguagesProvider(LanguagesProvider p) {
    std::lock_guard lock(shared().mutex);
    shared().provider = std::move(p);
}

} // namespace base
