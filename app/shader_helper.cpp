// morvane-shader-helper: the process the game translates HLSL programs in (see qxShaderHelperProcess.h). The game
// starts it with its channel on standard input; it is not a tool for use by hand.
#include "render/qxShaderHelperServer.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--serve") != 0)
    {
        std::fprintf(stderr, "morvane-shader-helper: the game starts this program; it is not run by hand\n");
        return 2;
    }
    // Nothing a library prints may land in the channel, and no descriptor of the game's is kept open here.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    close_range(3, ~0U, 0);
    return ServeShaderTranslations(STDIN_FILENO, qxHLSLTranslator::TranslateUncached);
}
