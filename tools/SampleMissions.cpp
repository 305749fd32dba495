// The sample mission scripts, written by the game's own object dump writer.
#include "tools/SampleBuilder.h"
#include "tools/SampleModels.h"

#include "base/qxFileWriter.h"
#include "base/qxMatrix3.h"
#include "base/qxMemoryWriter.h"
#include "net/qxServerRouter.h"
#include "script/actions/qxControlItem.h"
#include "script/actions/qxCountTrigger.h"
#include "script/actions/qxCreateAIDriver.h"
#include "script/actions/qxCreateCamera.h"
#include "script/actions/qxCreateCar.h"
#include "script/actions/qxCreateCharacter.h"
#include "script/actions/qxCreateHumanDriver.h"
#include "script/actions/qxCreatePed.h"
#include "script/actions/qxCreateTextMessage.h"
#include "script/actions/qxCutSceneBars.h"
#include "script/actions/qxDummyTrigger.h"
#include "script/actions/qxEntityKilledEvent.h"
#include "script/actions/qxGiveItem.h"
#include "script/actions/qxHUDLink.h"
#include "script/actions/qxHurtEntity.h"
#include "script/actions/qxLeaveEvent.h"
#include "script/actions/qxLoadSky.h"
#include "script/actions/qxPlayMusic.h"
#include "script/actions/qxResetTrigger.h"
#include "script/actions/qxScreenImage.h"
#include "script/actions/qxScriptLink.h"
#include "script/actions/qxShowModel.h"
#include "script/actions/qxSpawnBoss.h"
#include "script/actions/qxSpawnPedestrians.h"
#include "script/actions/qxSpawnTraffic.h"
#include "script/actions/qxStartTrigger.h"
#include "script/actions/qxTimeScalar.h"
#include "script/actions/qxTimeTrigger.h"
#include "script/actions/qxVolumeTrigger.h"
#include "script/machinery/qxSerializeSave.h"
#include "script/race/qxCheckpoint.h"
#include "script/race/qxFinish.h"
#include "script/rush/qxRushEndGame.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <numbers>

namespace
{
qxNodeRect NodeAt(int32_t left, int32_t top)
{
    return {left, top, left + 120, top + 60};
}

// The sample's language text of the show's message.
constexpr int32_t kShowMessageKey = 9100;
// The sample's language text of the prologue's briefing.
constexpr int32_t kPrologueMessageKey = 9120;
// The show starts well after the start, so that a player has driven off first.
constexpr float kShowDelay = 40.0f;

// What a player sees and hears of a mission, from kShowDelay seconds after the start: the message (it has no
// voice file, so the message beep sounds) as the subtitle of the cut-scene bars; a HUD count of the show's
// steps and a countdown; a big arrow hovering over the player's car; seven seconds later the bars go and the screen
// fades to black with the effects ducked; in the dark the sky turns to evening and slow motion ramps in. The music
// starts with the car and follows it: in 2-D while the player drives it, in 3-D at the car once on foot.
struct SampleShow
{
    qxTimeTrigger showTimer;
    qxCreateTextMessage message;
    qxCutSceneBars bars;
    qxCountTrigger steps;
    qxTimeTrigger countdown;
    qxHUDLink stepsHud;
    qxHUDLink countdownHud;
    qxShowModel arrow;
    qxPlayMusic music;
    qxTimeTrigger fadeDelay;
    qxResetTrigger barsOff;
    qxScreenImage fade;
    qxLoadSky sky;
    qxTimeScalar slowMotion;
    qxResetTrigger tidyUp;

    std::vector<qxMessageReceiver*> Objects()
    {
        return {&showTimer, &message,   &bars,    &steps, &countdown, &stepsHud,   &countdownHud, &arrow,
                &music,     &fadeDelay, &barsOff, &fade,  &sky,       &slowMotion, &tidyUp};
    }

    void Link(qxCreateCar& car)
    {
        showTimer.duration = kShowDelay;
        showTimer.nodeRect = NodeAt(440, 40);
        showTimer.targets = {message.GetHandle(),  bars.GetHandle(),         steps.GetHandle(), countdown.GetHandle(),
                             stepsHud.GetHandle(), countdownHud.GetHandle(), arrow.GetHandle(), fadeDelay.GetHandle()};
        message.messageKey = kShowMessageKey;
        message.nodeRect = NodeAt(640, 40);
        bars.nodeRect = NodeAt(640, 160);
        // "<" 3: the count of the show's three steps, shown as "n/3".
        steps.maxCount = 3;
        steps.operation = 2;
        steps.nodeRect = NodeAt(840, 40);
        countdown.duration = 30.0f;
        countdown.nodeRect = NodeAt(840, 160);
        countdown.targets = {tidyUp.GetHandle()};
        stepsHud.hudSlot = 0;
        stepsHud.linkMode = 2;
        stepsHud.linkedTriggers = {steps.GetHandle()};
        stepsHud.shownTriggers = stepsHud.linkedTriggers;
        stepsHud.nodeRect = NodeAt(1040, 40);
        countdownHud.hudSlot = 1;
        countdownHud.linkMode = 1;
        countdownHud.linkedTriggers = {countdown.GetHandle()};
        countdownHud.shownTriggers = countdownHud.linkedTriggers;
        countdownHud.nodeRect = NodeAt(1040, 160);
        // The big arrow hovering over the car's roof, pointing down at it.
        arrow.subjectTriggers = {car.GetHandle()};
        arrow.modelName = u"Models\\Marker.QXM";
        arrow.position = {0.0f, 7.0f + 1.0f * kSampleMarkerScale + 3.0f, 0.0f};
        arrow.rotation.RotateAxisPost({1.0f, 0.0f, 0.0f}, -std::numbers::pi_v<float> / 2.0f);
        arrow.nodeRect = NodeAt(640, 280);
        music.musicName = u"Mission.OGG";
        music.volume = 0.7f;
        music.nodeRect = NodeAt(440, 280);
        fadeDelay.duration = 7.0f;
        fadeDelay.targets = {barsOff.GetHandle(), fade.GetHandle()};
        fadeDelay.nodeRect = NodeAt(640, 400);
        barsOff.targets = {bars.GetHandle()};
        barsOff.nodeRect = NodeAt(840, 400);
        fade.colour = {0.0f, 0.0f, 0.0f, 1.0f};
        fade.fadeIn = 1.0f;
        fade.wait = 0.5f;
        fade.fadeOut = 1.0f;
        fade.elapsed = fade.GetTotal();
        fade.targets = {sky.GetHandle(), slowMotion.GetHandle(), steps.GetHandle()};
        fade.nodeRect = NodeAt(640, 520);
        sky.skyName = u"Evening";
        sky.nodeRect = NodeAt(840, 520);
        slowMotion.scale = 0.3f;
        slowMotion.fadeIn = 0.5f;
        slowMotion.wait = 3.0f;
        slowMotion.fadeOut = 0.5f;
        slowMotion.elapsed = slowMotion.GetTotal();
        slowMotion.targets = {steps.GetHandle()};
        slowMotion.nodeRect = NodeAt(840, 640);
        // The countdown's end takes the arrow and the HUD texts away again.
        tidyUp.targets = {arrow.GetHandle(), stepsHud.GetHandle(), countdownHud.GetHandle()};
        tidyUp.nodeRect = NodeAt(1040, 280);
    }
};

// Others in the street at the start: a police car parked across the crossing's west arm with the sample driver
// seated in it, shot up as it appears (a hurt action that its creation fires; bullets, as a blow does not hurt
// a car standing still), and a character on foot standing in the east arm, both in view of the player's car.
struct SampleCast
{
    qxCreateCar policeCar;
    qxHurtEntity dent;
    qxCreateCharacter walker;
};

std::unique_ptr<SampleCast> AddSampleCast(qxServerRouter& scene, qxStartTrigger& start)
{
    auto cast = std::make_unique<SampleCast>();
    scene.AddObject(&cast->policeCar);
    scene.AddObject(&cast->dent);
    scene.AddObject(&cast->walker);
    start.targets.push_back(cast->policeCar.GetHandle());
    start.targets.push_back(cast->walker.GetHandle());
    // Turned a quarter about the vertical, along the east-west street.
    const float half = std::sqrt(0.5f);
    cast->policeCar.carType = u"SampleCop";
    cast->policeCar.driverName = u"Sample";
    cast->policeCar.position = {300.0f, 0.0f, 0.0f};
    cast->policeCar.rotation = {0.0f, half, 0.0f, half};
    cast->policeCar.nodeRect = NodeAt(440, 520);
    cast->policeCar.targets = {cast->dent.GetHandle()};
    cast->dent.victimTriggers = {cast->policeCar.GetHandle()};
    cast->dent.damageType = 2;
    cast->dent.damage = 300.0f;
    cast->dent.nodeRect = NodeAt(640, 640);
    cast->walker.characterName = u"Sample";
    cast->walker.position = {-150.0f, 0.0f, 0.0f};
    cast->walker.spawnAtPose = 1;
    cast->walker.nodeRect = NodeAt(440, 640);
    return cast;
}

// Traffic in the lanes of the city's streets and the parked cars at the city's "PARKED" helpers, started with the
// mission, at the sample city's scale: moving cars appear on the lanes' nodes from 400 to 1000 units from the
// player's view and go beyond 1200; parked cars show within 400.
std::unique_ptr<qxSpawnTraffic> AddSampleTraffic(qxServerRouter& scene, qxStartTrigger& start)
{
    auto traffic = std::make_unique<qxSpawnTraffic>();
    scene.AddObject(traffic.get());
    start.targets.push_back(traffic->GetHandle());
    traffic->spawnInDistance = 1000.0f;
    traffic->spawnOutDistance = 400.0f;
    traffic->removeDistance = 1200.0f;
    traffic->count = 6;
    traffic->nodeRect = NodeAt(40, 640);
    return traffic;
}

// The camera's orientation looking from the eye at the point, world up kept, as the follow camera builds it.
qxQuaternion CameraLookingAt(const qxVector3& eye, const qxVector3& point)
{
    qxVector3 forward = eye - point;
    forward.Normalize();
    qxVector3 side = qxVector3(0.0f, 1.0f, 0.0f).Cross(forward);
    side.Normalize();
    const qxVector3 up = forward.Cross(side);
    qxQuaternion q;
    q.SetMatrix3(qxMatrix3(side.x, side.y, side.z, up.x, up.y, up.z, forward.x, forward.y, forward.z));
    q.Normalize();
    return q.Conjugate();
}

constexpr float kMissionDegree = std::numbers::pi_v<float> / 180.0f;

// The start's fly-in: the scripted camera comes down the street from high behind the player's car to where the
// car's chase view puts it (3 seconds, easing in and out, the view narrowing from 60 to 70 degrees), then hands
// the camera back to the player. Meanwhile the player's car and a car parked on the crossing ahead sound their
// horns; at the end of the flight the horns stop and the parked car's boost goes on for two seconds. The
// player's own car keeps the horn only until its driver's next input, which sets it from the player's controls.
struct SampleCameraFlight
{
    qxCreateCar parked;
    qxCreateCamera flight;
    qxCreateCamera handBack;
    qxControlItem hornOn;
    qxControlItem hornOff;
    qxControlItem boostOn;
    qxTimeTrigger boostTime;
    qxControlItem boostOff;

    void Link(qxServerRouter& scene, qxStartTrigger& start, qxCreateCar& car, qxCreateHumanDriver& driver)
    {
        for (qxMessageReceiver* object : std::initializer_list<qxMessageReceiver*>{
                 &parked, &flight, &handBack, &hornOn, &hornOff, &boostOn, &boostTime, &boostOff})
            scene.AddObject(object);
        start.targets.insert(start.targets.end(), {parked.GetHandle(), flight.GetHandle(), hornOn.GetHandle()});
        parked.carType = u"Sample";
        parked.position = {150.0f, 0.0f, 0.0f};
        parked.nodeRect = NodeAt(440, 760);

        // The chase view of the sample car standing at the start: 30 up and 110 behind, looking at 12 up.
        const qxVector3 look = car.position + qxVector3(0.0f, 12.0f, 0.0f);
        flight.posA = car.position + qxVector3(0.0f, 80.0f, 350.0f);
        flight.rotA = CameraLookingAt(flight.posA, look);
        flight.posB = car.position + qxVector3(0.0f, 30.0f, 110.0f);
        flight.rotB = CameraLookingAt(flight.posB, look);
        flight.fovA = 60.0f * kMissionDegree;
        flight.fovB = 70.0f * kMissionDegree;
        flight.posBlend = flight.rotBlend = flight.fovBlend = 3.0f;
        flight.smoothStartPos = flight.smoothStartRot = flight.smoothStartFov = 1;
        flight.smoothEndPos = flight.smoothEndRot = flight.smoothEndFov = 1;
        flight.targets = {handBack.GetHandle(), hornOff.GetHandle(), boostOn.GetHandle()};
        flight.nodeRect = NodeAt(440, 880);
        // The player's view of the first mode, following the local player at once.
        handBack.cameraMode = 0;
        handBack.lookAtTrigger = driver.GetHandle();
        handBack.fovA = handBack.fovB = flight.fovB;
        handBack.fovBlend = 0.0f;
        handBack.nodeRect = NodeAt(640, 880);

        const std::vector<int32_t> cars = {car.GetHandle(), parked.GetHandle()};
        const struct
        {
            qxControlItem& item;
            int32_t kind;
            int32_t value;
            qxNodeRect rect;
        } kItems[] = {{hornOn, qxControlItem::kHorn, 1, NodeAt(640, 760)},
                      {hornOff, qxControlItem::kHorn, 0, NodeAt(840, 880)},
                      {boostOn, qxControlItem::kBoost, 1, NodeAt(840, 1000)},
                      {boostOff, qxControlItem::kBoost, 0, NodeAt(1240, 1000)}};
        for (const auto& item : kItems)
        {
            // The boost of the local player's car blurs the screen: only the parked car's goes on.
            item.item.carTriggers =
                item.kind == qxControlItem::kBoost ? std::vector<int32_t>{parked.GetHandle()} : cars;
            item.item.controlKind = item.kind;
            item.item.controlValue = item.value;
            item.item.nodeRect = item.rect;
        }
        boostOn.targets = {boostTime.GetHandle()};
        boostTime.duration = 2.0f;
        boostTime.targets = {boostOff.GetHandle()};
        boostTime.nodeRect = NodeAt(1040, 1000);
    }
};

std::unique_ptr<SampleCameraFlight> AddSampleCameraFlight(qxServerRouter& scene, qxStartTrigger& start,
                                                          qxCreateCar& car, qxCreateHumanDriver& driver)
{
    auto added = std::make_unique<SampleCameraFlight>();
    added->Link(scene, start, car, driver);
    return added;
}

// The player's car is given rocket pods as it is made: the give-item action asks the create-car action for
// the car it made.
std::unique_ptr<qxGiveItem> GiveTheCarRockets(qxServerRouter& scene, qxCreateCar& car)
{
    auto rockets = std::make_unique<qxGiveItem>();
    scene.AddObject(rockets.get());
    rockets->carTriggers = {car.GetHandle()};
    rockets->itemKind = 10;
    rockets->nodeRect = NodeAt(440, 160);
    car.targets.push_back(rockets->GetHandle());
    return rockets;
}

// A computer-driven car that hunts the player: a while after the player's car has driven off from its start it
// appears on the street behind, facing north like it, and an AI driver takes it and heads for whatever car the
// player's car action made last, at a speed a player can still outrun. It waits for the player: come while the car
// still stood at its start, as the player read the screen, it would ram the car and throw it off the road.
struct SampleHunter
{
    static constexpr float kDelay = 6.0f;
    // The start's area, which the player's car leaves as it drives off.
    static constexpr float kStartRadius = 100.0f;

    qxVolumeTrigger startArea;
    qxLeaveEvent drivenOff;
    qxCountTrigger once;
    qxTimeTrigger delay;
    qxCreateCar car;
    qxCreateAIDriver driver;
};

std::unique_ptr<SampleHunter> AddSampleHunter(qxServerRouter& scene, qxCreateCar& prey)
{
    auto hunter = std::make_unique<SampleHunter>();
    for (qxMessageReceiver* object : std::initializer_list<qxMessageReceiver*>{
             &hunter->startArea, &hunter->drivenOff, &hunter->once, &hunter->delay, &hunter->car, &hunter->driver})
        scene.AddObject(object);
    // The car action, fired by the start, fires the area with its car as the one watched.
    prey.targets.push_back(hunter->startArea.GetHandle());
    hunter->startArea.position = prey.position;
    hunter->startArea.radius = SampleHunter::kStartRadius;
    hunter->startArea.leaveTargets = {hunter->drivenOff.GetHandle()};
    hunter->startArea.nodeRect = NodeAt(1240, 400);
    hunter->drivenOff.targets = {hunter->once.GetHandle()};
    hunter->drivenOff.nodeRect = NodeAt(1240, 520);
    // "<" 1: the first time the car leaves passes, a later one (back to the start and off again) does not.
    hunter->once.maxCount = 1;
    hunter->once.operation = 2;
    hunter->once.targets = {hunter->delay.GetHandle()};
    hunter->once.nodeRect = NodeAt(1240, 640);
    hunter->delay.duration = SampleHunter::kDelay;
    hunter->delay.targets = {hunter->car.GetHandle()};
    hunter->delay.nodeRect = NodeAt(1240, 40);
    hunter->car.carType = u"Sample";
    hunter->car.position = {0.0f, 0.0f, 850.0f};
    hunter->car.lights = 1;
    hunter->car.targets = {hunter->driver.GetHandle()};
    hunter->car.nodeRect = NodeAt(1240, 160);
    // No car triggers: the car action that fires it is asked for the car.
    hunter->driver.route = {prey.GetHandle()};
    hunter->driver.maxVelocity = 400.0f;
    hunter->driver.maxAcceleration = 0.8f;
    hunter->driver.lights = 1;
    hunter->driver.nodeRect = NodeAt(1240, 280);
    return hunter;
}

// The bosses: a boulder dropped onto the street ahead of the player's car at the start, and half a minute
// in a chopper that comes from the north for whatever the player is in.
struct SampleBosses
{
    qxSpawnBoss rock;
    qxTimeTrigger chopperDelay;
    qxSpawnBoss chopper;
};

std::unique_ptr<SampleBosses> AddSampleBosses(qxServerRouter& scene, qxStartTrigger& start,
                                              const qxCreateHumanDriver& driver)
{
    auto bosses = std::make_unique<SampleBosses>();
    for (qxMessageReceiver* object :
         {static_cast<qxMessageReceiver*>(&bosses->rock), static_cast<qxMessageReceiver*>(&bosses->chopperDelay),
          static_cast<qxMessageReceiver*>(&bosses->chopper)})
        scene.AddObject(object);
    bosses->rock.bossKind = u"Rock";
    bosses->rock.position = {-40.0f, 40.0f, -100.0f};
    bosses->rock.nodeRect = NodeAt(1440, 40);
    bosses->chopperDelay.duration = 30.0f;
    bosses->chopperDelay.targets = {bosses->chopper.GetHandle()};
    bosses->chopperDelay.nodeRect = NodeAt(1440, 160);
    bosses->chopper.bossKind = u"Chopper";
    bosses->chopper.position = {0.0f, 250.0f, -1800.0f};
    bosses->chopper.bossTriggers = {driver.GetHandle()};
    bosses->chopper.nodeRect = NodeAt(1440, 280);
    start.targets.push_back(bosses->rock.GetHandle());
    start.targets.push_back(bosses->chopperDelay.GetHandle());
    return bosses;
}
// The player's wrecked car ends the mission: a few seconds on the wreck, then the script that says so and leads on to
// the credits.
struct SampleWreck
{
    qxEntityKilledEvent killed;
    qxTimeTrigger delay;
    qxScriptLink wrecked;
};

std::unique_ptr<SampleWreck> AddSampleWreck(qxServerRouter& scene, qxCreateCar& car)
{
    auto wreck = std::make_unique<SampleWreck>();
    for (qxMessageReceiver* object :
         std::initializer_list<qxMessageReceiver*>{&wreck->killed, &wreck->delay, &wreck->wrecked})
        scene.AddObject(object);
    // The car action reports the car it made: the event watches it.
    car.targets.push_back(wreck->killed.GetHandle());
    wreck->killed.targets = {wreck->delay.GetHandle()};
    wreck->killed.nodeRect = NodeAt(1640, 40);
    wreck->delay.duration = 3.0f;
    wreck->delay.targets = {wreck->wrecked.GetHandle()};
    wreck->delay.nodeRect = NodeAt(1640, 160);
    wreck->wrecked.scriptName = u"Wrecked";
    wreck->wrecked.nodeRect = NodeAt(1640, 280);
    return wreck;
}
} // namespace

std::vector<uint8_t> SampleMissionScript(const std::function<void(qxStartTrigger&)>& header)
{
    // The objects unregister themselves when they go, before the scene does.
    qxServerRouter scene;
    qxStartTrigger start;
    qxTimeTrigger timer;
    qxCountTrigger counter;
    qxDummyTrigger dummy;
    qxCreateCar car;
    qxCreateHumanDriver driver;
    qxCreatePed terrorist;
    SampleShow show;
    for (qxMessageReceiver* object :
         {static_cast<qxMessageReceiver*>(&start), static_cast<qxMessageReceiver*>(&timer),
          static_cast<qxMessageReceiver*>(&counter), static_cast<qxMessageReceiver*>(&dummy),
          static_cast<qxMessageReceiver*>(&car), static_cast<qxMessageReceiver*>(&driver),
          static_cast<qxMessageReceiver*>(&terrorist)})
        scene.AddObject(object);
    for (qxMessageReceiver* object : show.Objects())
        scene.AddObject(object);
    show.Link(car);
    qxSpawnPedestrians crowd;
    scene.AddObject(&crowd);

    start.internalName = u"Sample";
    start.nodeRect = NodeAt(40, 40);
    start.targets = {car.GetHandle(), timer.GetHandle(), show.showTimer.GetHandle(), crowd.GetHandle(),
                     terrorist.GetHandle()};
    // The player's car on the street south of the centre's crossing, its nose (-z) to the north, in view of
    // the session's camera; the human driver takes it, the sample driver sits in it. Its headlight lights the
    // road ahead.
    car.carType = u"Sample";
    car.driverName = u"Sample";
    car.position = {0.0f, 0.0f, 250.0f};
    car.allowSpot = 1;
    car.nodeRect = NodeAt(240, 160);
    car.targets = {driver.GetHandle(), show.music.GetHandle()};
    driver.sourceTriggers = {car.GetHandle()};
    driver.nodeRect = NodeAt(240, 280);
    // The crowd on the pavements around the player's view.
    SetSampleCrowd(crowd);
    crowd.nodeRect = NodeAt(40, 520);
    // An armed terrorist up the street ahead, after the player's car: just beyond its reach of 1000 at the
    // start, it runs at the car shooting (or strafes when the car is off to its side) once the player drives
    // north towards it.
    terrorist.pedType = u"TERRORIST";
    terrorist.position = {0.0f, 0.0f, -760.0f};
    terrorist.mode = 10;
    terrorist.targetTrigger = car.GetHandle();
    terrorist.nodeRect = NodeAt(240, 400);
    timer.duration = 2.0f;
    timer.nodeRect = NodeAt(40, 160);
    timer.targets = {counter.GetHandle()};
    // "<" 1: the first trigger passes, later ones do not.
    counter.maxCount = 1;
    counter.operation = 2;
    counter.nodeRect = NodeAt(40, 280);
    counter.targets = {dummy.GetHandle()};
    dummy.nodeRect = NodeAt(40, 400);
    const std::unique_ptr<SampleCast> cast = AddSampleCast(scene, start);
    const auto cameraFlight = AddSampleCameraFlight(scene, start, car, driver);
    const std::unique_ptr<qxGiveItem> rockets = GiveTheCarRockets(scene, car);

    const std::unique_ptr<qxSpawnTraffic> traffic = AddSampleTraffic(scene, start);
    const std::unique_ptr<SampleHunter> hunter = AddSampleHunter(scene, car);
    const std::unique_ptr<SampleBosses> bosses = AddSampleBosses(scene, start, driver);
    const std::unique_ptr<SampleWreck> wreck = AddSampleWreck(scene, car);

    if (header)
        header(start);
    qxMemoryWriter out(u"Scripts\\Sample.qxScript");
    qxSerializeSave(&scene).WriteDump(out, {start.GetHandle()});
    return out.Bytes();
}

namespace
{
// The race gate: two posts under a crossbar spanning a street's width (100), so that its sphere (twice the box
// corner's reach across the ground) takes the street and its corners whatever line a car drives.
qxMeshData SampleGateMesh()
{
    std::vector<qxSkinVertex> vertices;
    std::vector<int32_t> indices;
    AddSampleBlock({{-48.0f, 8.0f, 0.0f}, {1.5f, 8.0f, 1.5f}}, 0, vertices, indices);
    AddSampleBlock({{48.0f, 8.0f, 0.0f}, {1.5f, 8.0f, 1.5f}}, 0, vertices, indices);
    AddSampleBlock({{0.0f, 16.0f, 0.0f}, {49.5f, 1.0f, 1.5f}}, 0, vertices, indices);
    qxMeshData mesh = SampleBlockMesh(vertices, indices, u"qxMesh.QXS", u"Gate.QXT", false);
    mesh.groups[0].box = {{0.0f, 8.5f, 0.0f}, {49.5f, 8.5f, 1.5f}};
    return mesh;
}

// The prize on a won race's results: a cup on a plinth, 5 units high about its middle, so that it takes the middle
// third of the bonus view (20 degrees, 50 units away) between the standing above and the times below.
qxMeshData SampleBonusMesh()
{
    std::vector<qxSkinVertex> vertices;
    std::vector<int32_t> indices;
    AddSampleBlock({{0.0f, -2.2f, 0.0f}, {1.6f, 0.3f, 1.6f}}, 0, vertices, indices);
    AddSampleBlock({{0.0f, -0.95f, 0.0f}, {0.3f, 0.95f, 0.3f}}, 0, vertices, indices);
    AddSampleBlock({{0.0f, 1.25f, 0.0f}, {1.25f, 1.25f, 1.25f}}, 0, vertices, indices);
    // Lit as the cars are, in the game view's first pass: the results draw the prize in the view's passes.
    qxMeshData mesh = SampleBlockMesh(vertices, indices, u"qxCar.QXS", u"Arrow.QXT", false);
    mesh.groups[0].box = {{0.0f, 0.0f, 0.0f}, {1.6f, 2.5f, 1.6f}};
    return mesh;
}

bool WriteBytes(const char16_t* name, const std::vector<uint8_t>& bytes)
{
    qxFileWriter out(name);
    out.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    return out.IsOpen();
}

// One A8R8G8B8 level of one colour.
std::vector<uint8_t> PlainQxt(int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    SampleQxtImage image;
    image.formatCode = 0;
    image.width = image.imageWidth = width;
    image.height = image.imageHeight = height;
    std::vector<uint8_t>& texels = image.levels.emplace_back();
    for (int32_t i = 0; i < width * height; ++i)
        texels.insert(texels.end(), {blue, green, red, alpha});
    return SampleQxt(image);
}

// The race's pictures: the in-race panel, the results' top and bottom bands (the layout's width), the gate's
// mini-map mark and the high-score screen's backdrop.
bool WriteSampleRacePictures()
{
    std::error_code error;
    for (const char* folder : {"Textures", "Menu"})
        std::filesystem::create_directories(folder, error);
    return WriteBytes(u"Textures\\HUD_Race.QXT", PlainQxt(256, 128, 20, 24, 48, 160)) &&
           WriteBytes(u"Textures\\FinishTop.QXT", PlainQxt(800, 100, 16, 20, 60, 200)) &&
           WriteBytes(u"Textures\\FinishBottom.QXT", PlainQxt(800, 200, 16, 20, 60, 200)) &&
           WriteBytes(u"Textures\\Checkpoint.QXT", PlainQxt(16, 16, 250, 210, 40, 255)) &&
           WriteBytes(u"Menu\\HighScore.QXT", PlainQxt(64, 64, 20, 30, 70, 255));
}
} // namespace

std::vector<uint8_t> SampleRaceScript(const std::function<void(qxStartTrigger&)>& header)
{
    qxServerRouter scene;
    qxStartTrigger start;
    std::array<qxCreateCar, 3> cars;
    qxCreateHumanDriver driver;
    qxCreateAIDriver rivals;
    std::array<qxCheckpoint, 5> gates;
    qxResetTrigger reset;
    qxFinish finish;
    qxRushEndGame won;
    qxRushEndGame lost;
    for (qxMessageReceiver* object : {static_cast<qxMessageReceiver*>(&start), static_cast<qxMessageReceiver*>(&driver),
                                      static_cast<qxMessageReceiver*>(&rivals), static_cast<qxMessageReceiver*>(&reset),
                                      static_cast<qxMessageReceiver*>(&finish), static_cast<qxMessageReceiver*>(&won),
                                      static_cast<qxMessageReceiver*>(&lost)})
        scene.AddObject(object);
    for (qxCreateCar& car : cars)
        scene.AddObject(&car);
    for (qxCheckpoint& gate : gates)
        scene.AddObject(&gate);

    start.internalName = u"Race";
    start.nodeRect = NodeAt(40, 40);
    // The cars and their drivers first, so that the reset finds them as the race's entries.
    start.targets = {cars[0].GetHandle(), cars[1].GetHandle(), cars[2].GetHandle(), rivals.GetHandle(),
                     reset.GetHandle()};
    // Three abreast on the ring's east street just past the line, noses south: the player's car, then two rivals.
    // Side by side, no rival stands between the player's car and its chase camera, 110 behind it.
    const qxVector3 grid[] = {{-540.0f, 0.0f, -100.0f}, {-500.0f, 0.0f, -100.0f}, {-460.0f, 0.0f, -100.0f}};
    qxQuaternion south;
    south.RotateAxisPost({0.0f, 1.0f, 0.0f}, std::numbers::pi_v<float>);
    for (size_t i = 0; i < cars.size(); ++i)
    {
        cars[i].carType = i == 0 ? u"Sample" : u"SampleCop";
        cars[i].position = grid[i];
        cars[i].rotation = south;
        cars[i].lights = 1;
        cars[i].nodeRect = NodeAt(240, 40 + 120 * static_cast<int32_t>(i));
        // Each car is armed at the first gate as it is made.
        cars[i].targets = {gates[0].GetHandle()};
    }
    cars[0].driverName = u"Sample";
    // The player's driver first: it hears of the gate the car is armed at (its HUD arrow points there).
    cars[0].targets.insert(cars[0].targets.begin(), driver.GetHandle());
    driver.sourceTriggers = {cars[0].GetHandle()};
    driver.nodeRect = NodeAt(440, 40);
    // The rivals are computer-driven and keep to the player's car, a little slower than it can go.
    rivals.carTriggers = {cars[1].GetHandle(), cars[2].GetHandle()};
    rivals.route = {cars[0].GetHandle()};
    rivals.maxVelocity = 450.0f;
    rivals.maxAcceleration = 0.9f;
    rivals.lights = 1;
    rivals.nodeRect = NodeAt(440, 160);
    // A lap clockwise round the ring of streets about the centre block (the sprint of the select screen's
    // first row goes the other way): down the east street, along the south one, up the west one and back along the
    // north one, through a gate at each of the four corners, standing across the street the cars come up, and over
    // the line behind the grid.
    const qxVector3 points[] = {{-500.0f, 0.0f, 500.0f},
                                {500.0f, 0.0f, 500.0f},
                                {500.0f, 0.0f, -500.0f},
                                {-500.0f, 0.0f, -500.0f},
                                {-500.0f, 0.0f, -200.0f}};
    qxQuaternion across;
    across.RotateAxisPost({0.0f, 1.0f, 0.0f}, std::numbers::pi_v<float> / 2.0f);
    for (size_t i = 0; i < gates.size(); ++i)
    {
        gates[i].position = points[i];
        if (i == 1 || i == 3)
            gates[i].rotation = across;
        gates[i].nodeRect = NodeAt(640, 40 + 120 * static_cast<int32_t>(i));
        gates[i].targets = {i + 1 < gates.size() ? gates[i + 1].GetHandle() : finish.GetHandle()};
    }
    reset.targets = {finish.GetHandle()};
    reset.nodeRect = NodeAt(240, 400);
    finish.lapCount = 2;
    finish.subjectTriggers = {cars[0].GetHandle(), cars[1].GetHandle(), cars[2].GetHandle()};
    // Every lap but the last arms the first gate again for the car that completed it.
    finish.targetTriggers = {gates[0].GetHandle()};
    finish.bonusModel = u"Models\\Bonus.QXM";
    finish.nodeRect = NodeAt(840, 520);
    // Won or lost, the results lead back to the front end; only a win pays.
    finish.targets = {won.GetHandle()};
    finish.alternateTargets = {lost.GetHandle()};
    won.respect = 20;
    won.money = 1500;
    won.nodeRect = NodeAt(1040, 520);
    lost.nodeRect = NodeAt(1040, 640);

    if (header)
        header(start);
    qxMemoryWriter out(u"Scripts\\Race.qxScript");
    qxSerializeSave(&scene).WriteDump(out, {start.GetHandle()});
    return out.Bytes();
}

// The sample race, played with "LOADSCRIPT Race" at the console, its gate model and its prize.
bool WriteSampleRace()
{
    return WriteBytes(u"Models\\Checkpoint.QXM", SampleMeshBytes(SampleGateMesh(), 4)) &&
           WriteBytes(u"Models\\Bonus.QXM", SampleMeshBytes(SampleBonusMesh(), 4)) && WriteSampleRacePictures() &&
           WriteBytes(u"Scripts\\Race.qxScript", SampleRaceScript());
}

std::vector<uint8_t> SamplePrologueScript()
{
    qxServerRouter scene;
    qxStartTrigger start;
    qxCreateCar car;
    qxCreateHumanDriver driver;
    qxCreateTextMessage briefing;
    qxCheckpoint gate;
    qxRushEndGame end;
    for (qxMessageReceiver* object :
         {static_cast<qxMessageReceiver*>(&start), static_cast<qxMessageReceiver*>(&car),
          static_cast<qxMessageReceiver*>(&driver), static_cast<qxMessageReceiver*>(&briefing),
          static_cast<qxMessageReceiver*>(&gate), static_cast<qxMessageReceiver*>(&end)})
        scene.AddObject(object);

    start.internalName = u"Prologue";
    start.nodeRect = NodeAt(40, 40);
    start.targets = {car.GetHandle(), briefing.GetHandle()};
    // The player's car on the ring's open east street, nose north, and a gate down the street ahead: a player who
    // drives straight on through it has played the prologue.
    car.carType = u"Sample";
    car.driverName = u"Sample";
    car.position = {-515.0f, 0.0f, 300.0f};
    car.lights = 1;
    car.nodeRect = NodeAt(240, 40);
    car.targets = {driver.GetHandle(), gate.GetHandle()};
    driver.sourceTriggers = {car.GetHandle()};
    driver.nodeRect = NodeAt(440, 40);
    briefing.messageKey = kPrologueMessageKey;
    briefing.nodeRect = NodeAt(240, 160);
    gate.position = {-500.0f, 0.0f, -100.0f};
    gate.time = 60.0f;
    gate.targets = {end.GetHandle()};
    gate.nodeRect = NodeAt(640, 40);
    // The first pay of a career: a career without money would end in the game over. And its first cars: the
    // everyday cars of class 2 first (a new player's first choice is the first of the list), then the small one of
    // class 1; the sports car of class 3 is won later.
    end.respect = 10;
    end.money = 1000;
    end.earnCars = {u"2", u"1"};
    end.nodeRect = NodeAt(840, 40);

    qxMemoryWriter out(u"Scripts\\Prologue.qxScript");
    qxSerializeSave(&scene).WriteDump(out, {start.GetHandle()});
    return out.Bytes();
}

bool WriteSampleMissions()
{
    // The main menu starts the prologue for a new player.
    return WriteSampleRace() && WriteSampleRush() && WriteBytes(u"Scripts\\Sample.qxScript", SampleMissionScript()) &&
           WriteBytes(u"Scripts\\Prologue.qxScript", SamplePrologueScript()) && WriteSampleRacers();
}
