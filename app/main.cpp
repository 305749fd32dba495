// morvane: the game.
#include "app/qxStartup.h"
#include "platform/qxProcessMemory.h"

// Asks for huge pages before the game runs, then returns its result as the exit code.
int main(int argc, char** argv)
{
    PreferHugePagesForLargeBlocks();
    return RunMorvane(argc, argv);
}
