// Fuzz target for the program's command line: the bytes are its arguments (split at zero bytes), joined as
// the start-up joins them, cut into tokens and matched against the switches. Any bytes must give options
// within their ranges.
#include "app/qxCommandLine.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    std::vector<std::string> arguments{"morvane"};
    std::string current;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
        {
            arguments.push_back(current);
            current.clear();
        }
        else
        {
            current += static_cast<char>(data[i]);
        }
    }
    arguments.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());

    const qxString line = JoinArguments(static_cast<int>(argv.size()), argv.data());
    const std::vector<qxString> tokens = TokeniseCommandLine(line);
    const qxStartOptions options = ParseCommandLine(line);
    if (tokens.empty() || options.messageLevel < 0 || options.messageLevel > 3 ||
        (options.testStart && !options.testMode))
        std::abort();
    return 0;
}
