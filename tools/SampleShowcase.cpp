// "Scripts\Bosses.qxScript": the two bosses close up. The player's car stands where the sample mission puts it;
// a boulder drops onto the street ahead of it and a chopper hovers low over the pavement ahead on the left (in the
// follow camera's view), firing its rockets at the player. Played with "LOADSCRIPT Bosses" at the console.
#include "tools/SampleBuilder.h"

#include "base/qxFileWriter.h"
#include "base/qxMemoryWriter.h"
#include "net/qxServerRouter.h"
#include "script/actions/qxCreateCar.h"
#include "script/actions/qxCreateHumanDriver.h"
#include "script/actions/qxSpawnBoss.h"
#include "script/actions/qxStartTrigger.h"
#include "script/machinery/qxSerializeSave.h"

#include <initializer_list>

bool WriteSampleShowcase()
{
    qxServerRouter scene;
    qxStartTrigger start;
    qxCreateCar car;
    qxCreateHumanDriver driver;
    qxSpawnBoss rock;
    qxSpawnBoss chopper;
    for (qxMessageReceiver* object : std::initializer_list<qxMessageReceiver*>{&start, &car, &driver, &rock, &chopper})
        scene.AddObject(object);
    start.internalName = u"Bosses";
    start.nodeRect = {40, 40, 160, 100};
    start.targets = {car.GetHandle(), rock.GetHandle(), chopper.GetHandle()};
    // On the street south of the centre's crossing, nose (-z) to the north, as in the sample mission.
    car.carType = u"Sample";
    car.driverName = u"Sample";
    car.position = {0.0f, 0.0f, 250.0f};
    car.allowSpot = 1;
    car.targets = {driver.GetHandle()};
    car.nodeRect = {240, 40, 360, 100};
    driver.sourceTriggers = {car.GetHandle()};
    driver.nodeRect = {240, 160, 360, 220};
    rock.bossKind = u"Rock";
    rock.position = {0.0f, 40.0f, 90.0f};
    rock.nodeRect = {440, 40, 560, 100};
    chopper.bossKind = u"Chopper";
    // Within its hover distance of the car it stays put. Its line of fire down to the car, and along the street
    // south of it where the rockets push the car, runs over the pavement and the street, clear of the buildings.
    chopper.position = {60.0f, 110.0f, 150.0f};
    chopper.bossTriggers = {driver.GetHandle()};
    chopper.nodeRect = {440, 160, 560, 220};

    qxMemoryWriter out(u"Scripts\\Bosses.qxScript");
    qxSerializeSave(&scene).WriteDump(out, {start.GetHandle()});
    qxFileWriter file(u"Scripts\\Bosses.qxScript");
    file.Write(out.Bytes().data(), static_cast<int32_t>(out.Bytes().size()));
    return file.IsOpen();
}
