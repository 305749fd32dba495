// morvane: the game.
#include "qxProcessMemory.h"
#include "qxStartup.h"

int main(int argc, char** argv)
{
    PreferHugePagesForLargeBlocks();
    return RunMorvane(argc, argv);
}
