// The program's command line: the switches "-F" (full screen off), "-M" (no intro movies), "-W0".."-W3"
// (console message level), "-ME" (the mission editor only) and "-TEST" (the test start).
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <vector>

struct qxStartOptions
{
    bool fullScreen = true;
    bool introMovies = true;
    int32_t messageLevel = 0;
    bool editorOnly = false;
    bool testStart = false;
    // Any "-TEST" sets the program's test mode, even when a second one cancels the test start.
    bool testMode = false;
};

// The text after the program name as one line, the arguments joined by single blanks.
qxString JoinArguments(int argc, const char* const* argv);
// Cut at every single blank: two blanks in a row give an empty token, and an empty line one empty token.
std::vector<qxString> TokeniseCommandLine(const qxString& line);
// Each token, upper-cased, is compared whole with the switches; others are ignored. Toggles given twice
// cancel out; of several "-W" the last wins.
qxStartOptions ParseCommandLine(const qxString& line);
