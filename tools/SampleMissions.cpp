// The sample mission scripts, written by the game's own object dump writer.
#include "SampleBuilder.h"

#include "base/qxFileWriter.h"
#include "base/qxMemoryWriter.h"
#include "net/qxServerRouter.h"
#include "script/qxCountTrigger.h"
#include "script/qxCreateCar.h"
#include "script/qxCreateHumanDriver.h"
#include "script/qxCreatePed.h"
#include "script/qxCreateTextMessage.h"
#include "script/qxCutSceneBars.h"
#include "script/qxDummyTrigger.h"
#include "script/qxHUDLink.h"
#include "script/qxLoadSky.h"
#include "script/qxPlayMusic.h"
#include "script/qxResetTrigger.h"
#include "script/qxScreenImage.h"
#include "script/qxSerializeSave.h"
#include "script/qxShowModel.h"
#include "script/qxSpawnBoss.h"
#include "script/qxSpawnPedestrians.h"
#include "script/qxStartTrigger.h"
#include "script/qxTimeScalar.h"
#include "script/qxTimeTrigger.h"

#include <memory>

namespace
{
qxNodeRect NodeAt(int32_t left, int32_t top)
{
    return {left, top, left + 120, top + 60};
}

// The sample's language text of the show's message.
constexpr int32_t kShowMessageKey = 9100;
// The show starts well after the start, so that a player has driven off first.
constexpr float kShowDelay = 40.0f;

// What a player sees and hears of a mission, from kShowDelay seconds after the start: the message (it has no
// voice file, so the message beep sounds) as the subtitle of the cut-scene bars; a HUD count of the show's
// steps and a countdown; an arrow riding the player's car; seven seconds later the bars go and the screen fades
// to black with the effects ducked; in the dark the sky turns to evening and slow motion ramps in. The music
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
        return {&showTimer, &message, &bars,  &steps,     &countdown, &stepsHud,   &countdownHud, &arrow,
                &music,     &fadeDelay, &barsOff, &fade, &sky,       &slowMotion, &tidyUp};
    }

    void Link(qxCreateCar& car)
    {
        showTimer.duration = kShowDelay;
        showTimer.nodeRect = NodeAt(440, 40);
        showTimer.targets = {message.GetHandle(), bars.GetHandle(),     steps.GetHandle(),  countdown.GetHandle(),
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
        // Three units above the car's roof.
        arrow.subjectTriggers = {car.GetHandle()};
        arrow.position = {0.0f, 3.0f, 0.0f};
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

// The bosses: a boulder dropped onto the street west of the centre's crossing at the start, and half a minute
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
    bosses->rock.position = {-250.0f, 150.0f, 0.0f};
    bosses->rock.nodeRect = NodeAt(1240, 40);
    bosses->chopperDelay.duration = 30.0f;
    bosses->chopperDelay.targets = {bosses->chopper.GetHandle()};
    bosses->chopperDelay.nodeRect = NodeAt(1240, 160);
    bosses->chopper.bossKind = u"Chopper";
    bosses->chopper.position = {0.0f, 250.0f, -1800.0f};
    bosses->chopper.bossTriggers = {driver.GetHandle()};
    bosses->chopper.nodeRect = NodeAt(1240, 280);
    start.targets.push_back(bosses->rock.GetHandle());
    start.targets.push_back(bosses->chopperDelay.GetHandle());
    return bosses;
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
    // The crowd on the pavements around the player's view, at the sample city's scale: it appears from 150 to
    // 900 units away and goes once out of view and more than 1000 away. Sixteen keep the drawn frame light.
    crowd.spawnInDistance = 900.0f;
    crowd.spawnOutDistance = 150.0f;
    crowd.removeDistance = 1000.0f;
    crowd.count = 16;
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
    const std::unique_ptr<SampleBosses> bosses = AddSampleBosses(scene, start, driver);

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
