// The command line's tokens and switches.
#include "app/qxCommandLine.h"

// Turns the program's arguments into start options. The arguments are first joined into one line,
// which is then cut again at its blanks, so an argument that itself holds a blank ends up as
// several tokens. Each token is then matched against the switches, starting from the option
// defaults.
qxString JoinArguments(int argc, const char* const* argv)
{
    qxString line;
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
            line += u' ';
        line += FromUtf8(argv[i]);
    }
    return line;
}

std::vector<qxString> TokeniseCommandLine(const qxString& line)
{
    std::vector<qxString> tokens;
    int32_t start = 0;
    for (;;)
    {
        int32_t end = start;
        while (end < line.Length() && line[end] != u' ')
            ++end;
        // "-F " gives "-F" and then an empty token: the second pass starts at the line's length,
        // pushes nothing but the empty rest and returns.
        tokens.push_back(line.Substring({start, end - start}));
        if (end >= line.Length())
            return tokens;
        start = end + 1;
    }
}

qxStartOptions ParseCommandLine(const qxString& line)
{
    qxStartOptions options;
    for (qxString token : TokeniseCommandLine(line))
    {
        // The token is a copy, so upper-casing it lets "-me" match without changing the line.
        token.ToUpper();
        if (token == u"-F")
            options.fullScreen = !options.fullScreen;
        else if (token == u"-M")
            options.introMovies = !options.introMovies;
        else if (token == u"-W0")
            options.messageLevel = 0;
        else if (token == u"-W1")
            options.messageLevel = 1;
        else if (token == u"-W2")
            options.messageLevel = 2;
        else if (token == u"-W3")
            options.messageLevel = 3;
        else if (token == u"-ME")
            options.editorOnly = !options.editorOnly;
        else if (token == u"-TEST")
        {
            options.testStart = !options.testStart;
            options.testMode = true;
        }
    }
    return options;
}
