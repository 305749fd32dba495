// "Scripts\Racers.qxScript": the editor guide's race with a computer racer, node for node and link for link as the
// guide's steps make it, so that an author can open it in the editor beside the steps and run it.
#include "tools/SampleBuilder.h"

SampleRushRace SampleRacers()
{
    SampleRushRace race;
    race.file = u"Scripts\\Racers.qxScript";
    race.internalName = u"Racers";
    // On the ring's east street, noses north: the first slot the player's, the second the computer's, two lengths
    // behind on its right: it does not bump the player's car off its line as both set off, and the boost its full
    // gauge gives a computer racer at the start does not carry it past a clean drive.
    race.grid = {{-520.0f, 0.0f, 300.0f}, {-480.0f, 0.0f, 380.0f}};
    // The player's car against a class-1 Pottle: a clean drive wins, and the computer still races to the line
    // behind it.
    race.carTypes = {nullptr, u"SampleSmall"};
    // All up the east street, so that a car held straight passes each: at the crossing ahead of the grid, halfway
    // to the corner, and the last at the corner.
    race.gates = {{{-500.0f, 0.0f, 0.0f}}, {{-500.0f, 0.0f, -250.0f}}, {{-500.0f, 0.0f, -500.0f}}};
    race.laps = 1;
    race.respect = 10;
    race.money = 500;
    return race;
}

bool WriteSampleRacers()
{
    return WriteSampleFile(u"Scripts\\Racers.qxScript", SampleRushRaceScript(SampleRacers()));
}
