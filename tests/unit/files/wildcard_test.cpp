// Windows mask rules for directory searches.
#include <gtest/gtest.h>

#include "files/wildcard.h"

namespace kesto::files {
namespace {

// Runs maskMatches over a table of mask and name pairs, then over letters outside ASCII; a failing
// row prints both strings, so rows need no description.
struct MaskCase {
    const char* mask;
    const char* name;
    bool matches;
};

TEST(Wildcard, MasksFollowTheDosRules) {
    const MaskCase cases[] = {
        {"*", "anything.txt", true},
        {"*.*", "noext", true},
        {"*.*", "a.b.c", true},
        {"*.", "noext", true},
        {"*.", "has.ext", false},
        {"*.txt", "README.TXT", true},
        {"*.txt", "a.b.txt", true},
        {"*.txt", "a.txt.bak", false},
        {"*.txt", "txt", false},
        {"data?.dat", "data1.dat", true},
        {"data?.dat", "data.dat", true},  // '?' before a dot may match nothing
        {"data?.dat", "data12.dat", false},
        {"a?", "a", true},
        {"a??", "ab", true},
        {"?", "ab", false},
        {"game.*", "game", true},         // ".*" at the end: also no extension
        {"game.*", "game.sav", true},
        {"game.*", "gamex", false},
        {"g*e", "GAME", true},
        {"level", "LEVEL", true},
        {"level", "level2", false},
        {"*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (const MaskCase& c : cases) EXPECT_EQ(maskMatches(c.mask, c.name), c.matches) << c.mask << " / " << c.name;
}

TEST(Wildcard, CaseIsFoldedBeyondAscii) {
    // The two letters differ in their second UTF-8 byte, BD against BE, so folding only A to Z
    // would miss the match.
    EXPECT_TRUE(maskMatches("\xC5\xBD*", "\xC5\xBEluty"));  // Ž* matches žluty
    EXPECT_TRUE(maskMatches("*.\xC3\x84", "x.\xC3\xA4"));
}

}  // namespace
}  // namespace kesto::files
