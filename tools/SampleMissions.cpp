// The sample mission scripts, written by the game's own object dump writer.
#include "SampleBuilder.h"

#include "base/qxFileWriter.h"
#include "base/qxMemoryWriter.h"
#include "net/qxServerRouter.h"
#include "script/qxCountTrigger.h"
#include "script/qxCreateCar.h"
#include "script/qxCreateHumanDriver.h"
#include "script/qxDummyTrigger.h"
#include "script/qxSerializeSave.h"
#include "script/qxStartTrigger.h"
#include "script/qxTimeTrigger.h"

namespace
{
qxNodeRect NodeAt(int32_t left, int32_t top)
{
    return {left, top, left + 120, top + 60};
}
} // namespace

std::vector<uint8_t> SampleMissionScript()
{
    // The objects unregister themselves when they go, before the scene does.
    qxServerRouter scene;
    qxStartTrigger start;
    qxTimeTrigger timer;
    qxCountTrigger counter;
    qxDummyTrigger dummy;
    qxCreateCar car;
    qxCreateHumanDriver driver;
    for (qxMessageReceiver* object :
         {static_cast<qxMessageReceiver*>(&start), static_cast<qxMessageReceiver*>(&timer),
          static_cast<qxMessageReceiver*>(&counter), static_cast<qxMessageReceiver*>(&dummy),
          static_cast<qxMessageReceiver*>(&car), static_cast<qxMessageReceiver*>(&driver)})
        scene.AddObject(object);

    start.internalName = u"Sample";
    start.nodeRect = NodeAt(40, 40);
    start.targets = {car.GetHandle(), timer.GetHandle()};
    // The player's car on the street south of the centre's crossing, its nose (-z) to the north, in view of
    // the session's camera; the human driver takes it. Its headlight lights the road ahead.
    car.carType = u"Sample";
    car.position = {0.0f, 0.0f, 250.0f};
    car.allowSpot = 1;
    car.nodeRect = NodeAt(240, 160);
    car.targets = {driver.GetHandle()};
    driver.sourceTriggers = {car.GetHandle()};
    driver.nodeRect = NodeAt(240, 280);
    timer.duration = 2.0f;
    timer.nodeRect = NodeAt(40, 160);
    timer.targets = {counter.GetHandle()};
    // "<" 1: the first trigger passes, later ones do not.
    counter.maxCount = 1;
    counter.operation = 2;
    counter.nodeRect = NodeAt(40, 280);
    counter.targets = {dummy.GetHandle()};
    dummy.nodeRect = NodeAt(40, 400);

    qxMemoryWriter out(u"Scripts\\Sample.qxScript");
    qxSerializeSave(&scene).WriteDump(out, {start.GetHandle()});
    return out.Bytes();
}

bool WriteSampleMissions()
{
    // The main menu starts the prologue for a new player; the sample's prologue is its sample mission.
    const std::vector<uint8_t> bytes = SampleMissionScript();
    for (const char16_t* name : {u"Scripts\\Sample.qxScript", u"Scripts\\Prologue.qxScript"})
    {
        qxFileWriter out(name);
        out.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        if (!out.IsOpen())
            return false;
    }
    return true;
}
