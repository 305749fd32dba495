// The command line: tokens at single blanks and the switches as the program reads them.
#include "app/qxCommandLine.h"

#include <gtest/gtest.h>

namespace
{

// Both tests are tables of literal lines run through the command-line functions, with no state
// kept between cases. The first checks how a line is cut into tokens and how the arguments are
// joined into one line; the second checks the options that come out of such a line.
TEST(CommandLine, TokensAreCutAtEverySingleBlank)
{
    const std::pair<const char16_t*, std::vector<qxString>> cases[] = {
        {u"", {u""}},
        {u"-F", {u"-F"}},
        {u"-F -M", {u"-F", u"-M"}},
        {u"-F  -M", {u"-F", u"", u"-M"}},
        {u" -F ", {u"", u"-F", u""}},
    };
    for (const auto& [line, tokens] : cases)
        EXPECT_EQ(TokeniseCommandLine(line), tokens) << ToUtf8(line);

    // The program name in argv[0] is left out of the joined line, so a count of 1 gives an empty
    // string.
    const char* const argv[] = {"morvane", "-w3", "-TEST"};
    EXPECT_EQ(JoinArguments(3, argv), qxString(u"-w3 -TEST"));
    EXPECT_EQ(JoinArguments(1, argv), qxString());
}

TEST(CommandLine, SwitchesToggleAndTheLastLevelWins)
{
    struct Case
    {
        const char16_t* line;
        bool fullScreen;
        bool movies;
        int32_t level;
        bool editor;
        bool test;
        bool testMode;
    };
    // A repeated switch flips back: "-f -F" ends in full screen, and "-test -Test" clears
    // testStart while testMode stays set. "-W4" and a bare "-W" leave the level at 1. "-F-M" and
    // "-FF" are single tokens that match no switch.
    const Case cases[] = {
        {u"", true, true, 0, false, false, false},           {u"-F", false, true, 0, false, false, false},
        {u"-f -F", true, true, 0, false, false, false},      {u"-M -TEST", true, false, 0, false, true, true},
        {u"-test -Test", true, true, 0, false, false, true}, {u"-W2 -W0", true, true, 0, false, false, false},
        {u"-w3", true, true, 3, false, false, false},        {u"-W1 -W4 -W", true, true, 1, false, false, false},
        {u"-me", true, true, 0, true, false, false},         {u"-F-M -FF  -ME", true, true, 0, true, false, false},
    };
    for (const Case& c : cases)
    {
        const qxStartOptions options = ParseCommandLine(c.line);
        EXPECT_EQ(options.fullScreen, c.fullScreen) << ToUtf8(c.line);
        EXPECT_EQ(options.introMovies, c.movies) << ToUtf8(c.line);
        EXPECT_EQ(options.messageLevel, c.level) << ToUtf8(c.line);
        EXPECT_EQ(options.editorOnly, c.editor) << ToUtf8(c.line);
        EXPECT_EQ(options.testStart, c.test) << ToUtf8(c.line);
        EXPECT_EQ(options.testMode, c.testMode) << ToUtf8(c.line);
    }
}

} // namespace
