// "Scripts\Racers.qxScript": the editor guide's race with a computer racer, node for node and link for link as the
// guide's steps make it, so that an author can open it in the editor beside the steps and run it.
#include "tools/SampleBuilder.h"

SampleRushRace SampleRacers()
{
    SampleRushRace race;
    race.file = u"Scripts\\Racers.qxScript";
    race.internalName = u"Racers";
    // Two abreast on the ring's east street, noses north: the first slot the player's, the second the computer's.
    race.grid = {{-520.0f, 0.0f, 300.0f}, {-480.0f, 0.0f, 300.0f}};
    // Up the east street, along the north one and down the west one: a gate at each of the two corners, and the
    // third, the last, halfway down the west street.
    race.gates = {{{-500.0f, 0.0f, -500.0f}}, {{500.0f, 0.0f, -500.0f}, true}, {{500.0f, 0.0f, 0.0f}}};
    race.laps = 1;
    race.respect = 10;
    race.money = 500;
    return race;
}

bool WriteSampleRacers()
{
    return WriteSampleFile(u"Scripts\\Racers.qxScript", SampleRushRaceScript(SampleRacers()));
}
