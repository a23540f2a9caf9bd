/*
 * Checks how messages are made from catalog phrases and their arguments, and how they are carried
 * by failures. A text keeps a pointer to its phrase beside its arguments and is put into English
 * on request, nested texts included, while plain words have no phrase. System errors use the same
 * type and must read as strerror does.
 */
#include "base/reasons.h"
#include "base/result.h"
#include "base/text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// The tests compare the addresses of these entries, so their order matters to the indexes used
// below.
constexpr base::Phrase kCatalog[] = {
    {"__BLOCK__", "block %@ at byte %@ cannot be inflated: %@"},
    {"__DATA_ERROR__", "data error"},
    {"__PERCENT__", "%@%% done"},
};

// Spare arguments are dropped and a placeholder without one stays visible. Inserted text is not
// scanned again: an argument that is itself "%@" comes out as it is.
TEST(Text, FillsEachArgumentInOrderAndKeepsWhatHasNone) {
    const struct {
        const char *format;
        std::vector<std::string> arguments;
        const char *filled;
    } cases[] = {
        {"%@ and %@", {"a", "b"}, "a and b"},
        {"%@ and %@", {"a"}, "a and %@"},
        {"%@", {"a", "b"}, "a"},
        {"100%% of %@", {"%@"}, "100% of %@"},
        {"ends in %", {}, "ends in %"},
        {"%d stays", {"a"}, "%d stays"},
        {"", {"a"}, ""},
    };
    for (const auto &c : cases) EXPECT_EQ(base::fillFormat(c.format, c.arguments), c.filled);
}

TEST(Text, ThePhraseOfAKeyIsTheCatalogsOwnEntry) {
    constexpr const base::Phrase &block = base::phrase(kCatalog, "__BLOCK__");
    // Decided at compile time, and by address: a copy of the entry with equal text would not do.
    static_assert(&block == &kCatalog[0]);
    static_assert(&base::phrase(kCatalog, "__PERCENT__") == &kCatalog[2]);
}

TEST(Text, EnglishFillsNestedPhrasesAndWords) {
    const base::Text inner(kCatalog[1]);
    const base::Text text(kCatalog[0], {"2", "1031", inner});
    EXPECT_EQ(text.english(), "block 2 at byte 1031 cannot be inflated: data error");
    EXPECT_EQ(text.phrase(), &kCatalog[0]);
    ASSERT_EQ(text.arguments().size(), 3u);
    EXPECT_EQ(text.arguments()[1].words(), "1031");
    EXPECT_EQ(text.arguments()[2].phrase(), &kCatalog[1]);
    EXPECT_EQ(base::Text(kCatalog[2], {"50"}).english(), "50% done");

    // Plain words are not treated as a format, so the "%@" in them survives.
    const base::Text words("no such thing, 100%@");
    EXPECT_EQ(words.phrase(), nullptr);
    EXPECT_EQ(words.english(), "no such thing, 100%@");
}

// The English is ready in reason, and message() puts the subject and a colon before it. The phrase
// stays reachable, so the message need not be recovered from its English.
TEST(Text, AFailureReadsItsEnglishAndKeepsItsPhrase) {
    const base::Failure failure(base::Text(kCatalog[0], {"2", "1031", kCatalog[1]}), "a.bif");
    EXPECT_EQ(failure.reason, "block 2 at byte 1031 cannot be inflated: data error");
    EXPECT_EQ(failure.text.phrase(), &kCatalog[0]);
    EXPECT_EQ(failure.message(), "a.bif: block 2 at byte 1031 cannot be inflated: data error");
    EXPECT_EQ(base::Failure("plain words").text.words(), "plain words");
}

// The command line and the logs keep reading the system's words, for every errno value.
TEST(Text, TheSystemsReasonsReadAsStrerror) {
    for (int e = 0; e < 134; ++e) {
        // strerror's text for an unknown value lives only until its next call.
        const std::string words = std::strerror(e);
        EXPECT_EQ(base::systemError(e).english(), words) << e;
    }
    // These common errors have a catalog phrase. EINTR, checked next, has none and carries only
    // the system's words, yet reads the same in English.
    for (int e : {ENOENT, EACCES, EISDIR, ENOSPC, EROFS, EIO, ELOOP})
        EXPECT_NE(base::systemError(e).phrase(), nullptr) << e;
    EXPECT_EQ(base::systemError(EINTR).phrase(), nullptr);
}

} // namespace
