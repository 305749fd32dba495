// The career's driving missions and the game over: a car, gates to drive through in order against a clock, and a
// won end that pays and a lost end, each said in words before it leads back to the front end. Written by the game's
// own object dump writer.
#include "tools/SampleBuilder.h"

#include "base/qxFileWriter.h"
#include "base/qxMemoryWriter.h"
#include "net/qxServerRouter.h"
#include "script/actions/qxCountTrigger.h"
#include "script/actions/qxCreateAIDriver.h"
#include "script/actions/qxCreateCar.h"
#include "script/actions/qxCreateHumanDriver.h"
#include "script/actions/qxCreateTextMessage.h"
#include "script/actions/qxCutSceneBars.h"
#include "script/actions/qxDisableTrigger.h"
#include "script/actions/qxEndGame.h"
#include "script/actions/qxEntityKilledEvent.h"
#include "script/actions/qxHUDLink.h"
#include "script/actions/qxLoadSky.h"
#include "script/actions/qxResetTrigger.h"
#include "script/actions/qxSpawnBoss.h"
#include "script/actions/qxSpawnPedestrians.h"
#include "script/actions/qxSpawnTraffic.h"
#include "script/actions/qxStartTrigger.h"
#include "script/actions/qxTimeTrigger.h"
#include "script/machinery/qxSerializeSave.h"
#include "script/race/qxCheckpoint.h"
#include "script/rush/qxRushEndGame.h"

#include <memory>
#include <numbers>

namespace
{
qxNodeRect CareerNodeAt(int32_t column, int32_t row)
{
    const int32_t left = 40 + 200 * column;
    const int32_t top = 40 + 120 * row;
    return {left, top, left + 120, top + 60};
}

// The objects of one script, kept in place while the scene holds their handles; they go before the scene.
class ScriptObjects
{
  public:
    explicit ScriptObjects(qxServerRouter& scene) : m_scene(scene) {}

    template <class T> T& Add(int32_t column, int32_t row)
    {
        auto object = std::make_unique<T>();
        T& added = *object;
        m_scene.AddObject(&added);
        added.nodeRect = CareerNodeAt(column, row);
        m_objects.push_back(std::move(object));
        return added;
    }

  private:
    qxServerRouter& m_scene;
    std::vector<std::unique_ptr<qxMessageReceiver>> m_objects;
};

// What a mission's message says for this long (the game shows a message for six seconds) before its end leads on.
constexpr float kEndDelay = 5.0f;

std::vector<uint8_t> Dump(qxServerRouter& scene, const qxStartTrigger& start, const char16_t* name)
{
    qxMemoryWriter out(name);
    qxSerializeSave(&scene).WriteDump(out, {start.GetHandle()});
    return out.Bytes();
}
} // namespace

std::vector<uint8_t> SampleGateRunScript(const SampleGateRun& run, const std::function<void(qxStartTrigger&)>& header)
{
    qxServerRouter scene;
    qxStartTrigger start;
    scene.AddObject(&start);
    start.internalName = run.internalName;
    start.nodeRect = CareerNodeAt(0, 0);
    ScriptObjects objects(scene);

    // The player's car with the sample driver seated in it, taken by the human driver; it is armed at the first gate
    // as it is made (the driver first, so that its HUD arrow points there) and watched for its wreck.
    auto& car = objects.Add<qxCreateCar>(1, 0);
    auto& driver = objects.Add<qxCreateHumanDriver>(2, 0);
    car.carType = run.carType;
    car.driverName = u"Sample";
    car.position = run.carPosition;
    car.rotation = run.carRotation;
    car.lights = 1;
    car.allowSpot = 1;
    driver.sourceTriggers = {car.GetHandle()};
    start.targets = {car.GetHandle()};
    // The game shows a mission's message as the subtitle of the cut-scene bars, two lines at most: a briefing is a
    // few messages one after another, each for the six seconds the game shows a message, and the bars go with the
    // last; an end's stay until the way back.
    auto& bars = objects.Add<qxCutSceneBars>(2, 1);
    auto& barsOff = objects.Add<qxResetTrigger>(4, 3);
    barsOff.targets = {bars.GetHandle()};
    std::vector<int32_t> briefingTimes;
    int32_t next = barsOff.GetHandle();
    for (size_t i = run.briefingKeys.size(); i-- > 0;)
    {
        auto& briefing = objects.Add<qxCreateTextMessage>(10, static_cast<int32_t>(i));
        auto& shown = objects.Add<qxTimeTrigger>(11, static_cast<int32_t>(i));
        briefing.messageKey = run.briefingKeys[i];
        briefing.targets = {bars.GetHandle(), shown.GetHandle()};
        shown.duration = 6.0f;
        shown.targets = {next};
        briefingTimes.push_back(shown.GetHandle());
        next = briefing.GetHandle();
    }
    if (!run.briefingKeys.empty())
        start.targets.push_back(next);

    // The goal on the HUD's top right: the gates passed out of all of them, and below it the seconds left.
    auto& passed = objects.Add<qxCountTrigger>(3, 1);
    passed.maxCount = static_cast<int32_t>(run.gates.size());
    passed.operation = 2;
    auto& clock = objects.Add<qxTimeTrigger>(1, 2);
    clock.duration = run.seconds;
    auto& passedHud = objects.Add<qxHUDLink>(4, 1);
    passedHud.hudSlot = 0;
    passedHud.linkMode = 2;
    passedHud.linkedTriggers = {passed.GetHandle()};
    passedHud.shownTriggers = passedHud.linkedTriggers;
    auto& clockHud = objects.Add<qxHUDLink>(2, 2);
    clockHud.hudSlot = 1;
    clockHud.linkMode = 1;
    clockHud.linkedTriggers = {clock.GetHandle()};
    clockHud.shownTriggers = clockHud.linkedTriggers;
    start.targets.insert(start.targets.end(), {clock.GetHandle(), passedHud.GetHandle(), clockHud.GetHandle()});

    // The ends. Whichever outcome comes first switches the others' messages off, and each message leads, a few
    // seconds later, to its Rush end: the way back to the select screen, the won one paying, the lost one booking
    // the loss (and what it costs).
    auto& won = objects.Add<qxCreateTextMessage>(5, 0);
    auto& outOfTime = objects.Add<qxCreateTextMessage>(5, 2);
    auto& wrecked = objects.Add<qxCreateTextMessage>(5, 4);
    won.messageKey = run.wonKey;
    outOfTime.messageKey = run.outOfTimeKey;
    wrecked.messageKey = run.wreckedKey;
    auto& wonDelay = objects.Add<qxTimeTrigger>(6, 0);
    auto& lostDelay = objects.Add<qxTimeTrigger>(6, 3);
    wonDelay.duration = lostDelay.duration = kEndDelay;
    auto& wonEnd = objects.Add<qxRushEndGame>(7, 0);
    auto& lostEnd = objects.Add<qxRushEndGame>(7, 3);
    wonEnd.respect = run.respect;
    wonEnd.money = run.money;
    wonEnd.contacts = run.contacts;
    for (const char16_t* number : run.earnCars)
        wonEnd.earnCars.emplace_back(number);
    lostEnd.money = -run.lossCost;
    won.targets = {bars.GetHandle(), wonDelay.GetHandle()};
    outOfTime.targets = wrecked.targets = {bars.GetHandle(), lostDelay.GetHandle()};
    wonDelay.targets = {wonEnd.GetHandle()};
    lostDelay.targets = {lostEnd.GetHandle()};

    auto& wreck = objects.Add<qxEntityKilledEvent>(3, 4);
    auto& wonStops = objects.Add<qxDisableTrigger>(4, 0);
    auto& clockStops = objects.Add<qxResetTrigger>(4, 2);
    auto& timeStops = objects.Add<qxDisableTrigger>(3, 2);
    auto& wreckStops = objects.Add<qxDisableTrigger>(4, 4);
    wonStops.targets = {outOfTime.GetHandle(), wrecked.GetHandle(), wreck.GetHandle()};
    // An end stops the briefing too: its next message or its bars' end would come over the end's.
    clockStops.targets = {clock.GetHandle(), clockHud.GetHandle()};
    clockStops.targets.insert(clockStops.targets.end(), briefingTimes.begin(), briefingTimes.end());
    timeStops.targets = {won.GetHandle(), wrecked.GetHandle(), wreck.GetHandle()};
    wreckStops.targets = {won.GetHandle(), outOfTime.GetHandle()};
    clock.targets = {timeStops.GetHandle(), outOfTime.GetHandle()};
    wreck.targets = {wreckStops.GetHandle(), clockStops.GetHandle(), wrecked.GetHandle()};

    // The gates in order, each across the street the car comes up; the last one wins.
    std::vector<qxCheckpoint*> gates;
    for (size_t i = 0; i < run.gates.size(); ++i)
    {
        auto& gate = objects.Add<qxCheckpoint>(3, 6 + static_cast<int32_t>(i));
        gate.position = run.gates[i].position;
        if (run.gates[i].across)
            gate.rotation.RotateAxisPost({0.0f, 1.0f, 0.0f}, std::numbers::pi_v<float> / 2.0f);
        gates.push_back(&gate);
    }
    for (size_t i = 0; i < gates.size(); ++i)
    {
        gates[i]->targets = {passed.GetHandle()};
        if (i + 1 < gates.size())
            gates[i]->targets.push_back(gates[i + 1]->GetHandle());
        else
            gates[i]->targets.insert(gates[i]->targets.end(),
                                     {wonStops.GetHandle(), clockStops.GetHandle(), won.GetHandle()});
    }
    car.targets = {driver.GetHandle()};
    if (!gates.empty())
        car.targets.push_back(gates.front()->GetHandle());
    car.targets.push_back(wreck.GetHandle());

    if (run.night)
    {
        auto& sky = objects.Add<qxLoadSky>(0, 1);
        sky.skyName = u"Evening";
        start.targets.push_back(sky.GetHandle());
    }
    if (run.city)
    {
        // The traffic on the ring and the crowd on the pavements, at the sample mission's distances.
        auto& traffic = objects.Add<qxSpawnTraffic>(0, 2);
        traffic.spawnInDistance = 1000.0f;
        traffic.spawnOutDistance = 400.0f;
        traffic.removeDistance = 1200.0f;
        traffic.count = 6;
        auto& crowd = objects.Add<qxSpawnPedestrians>(0, 3);
        SetSampleCrowd(crowd);
        start.targets.insert(start.targets.end(), {traffic.GetHandle(), crowd.GetHandle()});
    }
    if (run.hunter)
    {
        // A computer-driven car that comes up the street behind the player's a few seconds in and heads for it, at a
        // speed a player can still outrun: held well below the sample car's top speed (about 260), or it drives the
        // same car flat out, catches the player's at the first corner it brakes for and rams or pins it there.
        auto& delay = objects.Add<qxTimeTrigger>(8, 0);
        auto& hunter = objects.Add<qxCreateCar>(8, 1);
        auto& hunterDriver = objects.Add<qxCreateAIDriver>(8, 2);
        delay.duration = 6.0f;
        delay.targets = {hunter.GetHandle()};
        hunter.carType = u"Sample";
        hunter.position = run.carPosition + qxVector3(0.0f, 0.0f, 600.0f);
        hunter.rotation = run.carRotation;
        hunter.lights = 1;
        hunter.targets = {hunterDriver.GetHandle()};
        hunterDriver.route = {car.GetHandle()};
        hunterDriver.maxVelocity = 180.0f;
        hunterDriver.maxAcceleration = 0.8f;
        hunterDriver.lights = 1;
        start.targets.push_back(delay.GetHandle());
    }
    for (size_t i = 0; i < run.bosses.size(); ++i)
    {
        auto& boss = objects.Add<qxSpawnBoss>(9, static_cast<int32_t>(i));
        boss.bossKind = run.bosses[i].kind;
        boss.position = run.bosses[i].position;
        // The chopper goes for whatever the player drives.
        boss.bossTriggers = {driver.GetHandle()};
        start.targets.push_back(boss.GetHandle());
    }

    if (header)
        header(start);
    return Dump(scene, start, run.file);
}

std::vector<uint8_t> SampleGameOverScript(bool wrecked)
{
    // Loaded into the running game, the city still in view: the game over when a mission's end finds the money run
    // out (the career is wiped by then), its message as the subtitle of cut-scene bars; the sample mission's wreck,
    // whose message leaves the wrecked car and the driver's HUD in view. Then the credits, and the main menu after
    // them (single player starts the prologue again after a game over).
    qxServerRouter scene;
    qxStartTrigger start;
    qxCreateTextMessage message;
    qxCutSceneBars bars;
    qxTimeTrigger timer;
    qxEndGame end;
    for (qxMessageReceiver* object :
         {static_cast<qxMessageReceiver*>(&start), static_cast<qxMessageReceiver*>(&message),
          static_cast<qxMessageReceiver*>(&timer), static_cast<qxMessageReceiver*>(&end)})
        scene.AddObject(object);
    start.internalName = wrecked ? u"Wrecked" : u"GameOver";
    start.nodeRect = CareerNodeAt(0, 0);
    start.targets = {message.GetHandle()};
    message.messageKey = wrecked ? kSampleFailedWreckedText : kSampleGameOverText;
    message.targets = {timer.GetHandle()};
    message.nodeRect = CareerNodeAt(1, 0);
    if (!wrecked)
    {
        scene.AddObject(&bars);
        message.targets.insert(message.targets.begin(), bars.GetHandle());
        bars.nodeRect = CareerNodeAt(1, 1);
    }
    timer.duration = wrecked ? 3.0f : kEndDelay;
    timer.targets = {end.GetHandle()};
    timer.nodeRect = CareerNodeAt(2, 0);
    end.nodeRect = CareerNodeAt(3, 0);
    return Dump(scene, start, wrecked ? u"Scripts\\Wrecked.qxScript" : u"Scripts\\GameOver.qxScript");
}

bool WriteSampleGameOver()
{
    for (const bool wrecked : {false, true})
    {
        const std::vector<uint8_t> bytes = SampleGameOverScript(wrecked);
        qxFileWriter out(wrecked ? u"Scripts\\Wrecked.qxScript" : u"Scripts\\GameOver.qxScript");
        out.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        if (!out.IsOpen())
            return false;
    }
    return true;
}
