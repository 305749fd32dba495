// morvane: the game.
#include "qxStartup.h"

int main(int argc, char** argv)
{
    return RunMorvane(argc, argv);
}
