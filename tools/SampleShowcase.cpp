// "Scripts\Bosses.qxScript": the two bosses close up. The player's car stands where the sample mission puts it;
// a boulder drops onto the street ahead of it and a chopper hovers low over the pavement ahead on the left (in the
// follow camera's view), firing its rockets at the player, who must get past them to the gate up the street before
// the clock runs out. Played with "LOADSCRIPT Bosses" at the console.
#include "tools/SampleBuilder.h"

#include "base/qxFileWriter.h"

bool WriteSampleShowcase()
{
    SampleGateRun bosses;
    bosses.file = u"Scripts\\Bosses.qxScript";
    bosses.internalName = u"Bosses";
    // On the street south of the centre's crossing, nose (-z) to the north, as in the sample mission.
    bosses.carPosition = {0.0f, 0.0f, 250.0f};
    // Past the boulder, over the centre's crossing and on up the street to its far end by the city's edge.
    bosses.gates = {{{0.0f, 0.0f, -850.0f}}};
    bosses.seconds = 90.0f;
    // No briefing: its bars would hide the view of the bosses as they come; the HUD's arrow points to the gate, and
    // the top right counts it and the seconds left.
    bosses.wonKey = kSampleBossesWonText;
    bosses.respect = 10;
    bosses.money = 500;
    // Within its hover distance of the car the chopper stays put. Its line of fire down to the car, and along the
    // street south of it where the rockets push the car, runs over the pavement and the street, clear of the
    // buildings.
    bosses.bosses = {{u"Rock", {0.0f, 40.0f, 90.0f}}, {u"Chopper", {60.0f, 110.0f, 150.0f}}};
    const std::vector<uint8_t> bytes = SampleGateRunScript(bosses);
    qxFileWriter file(u"Scripts\\Bosses.qxScript");
    file.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    return file.IsOpen();
}
