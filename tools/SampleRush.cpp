// The sample Rush and the game-over script it may lead to, written by the game's own object dump writer.
#include "tools/SampleBuilder.h"

#include "base/qxFileWriter.h"
#include "base/qxFormat.h"
#include "base/qxMemoryWriter.h"
#include "net/qxServerRouter.h"
#include "script/actions/qxCreateCar.h"
#include "script/actions/qxCreateTextMessage.h"
#include "script/actions/qxResetTrigger.h"
#include "script/actions/qxSpawnPedestrians.h"
#include "script/actions/qxStartTrigger.h"
#include "script/actions/qxTimeTrigger.h"
#include "script/machinery/qxSerializeSave.h"
#include "script/race/qxCheckpoint.h"
#include "script/race/qxFinish.h"
#include "script/rush/qxRushCreatePlayer.h"
#include "script/rush/qxRushEndGame.h"
#include "script/rush/qxRushStart.h"

#include <array>
#include <numbers>
#include <span>

namespace
{
// The sample's language texts of the four computer racers' names.
constexpr int32_t kRivalNameText = 9110;

qxNodeRect RushNodeAt(int32_t left, int32_t top)
{
    return {left, top, left + 120, top + 60};
}

// The slots, each making its sample car at its place of the grid, started by the start trigger.
void LinkRushSlots(std::span<qxRushCreatePlayer> slots, std::span<qxCreateCar> cars, std::span<const qxVector3> grid,
                   qxStartTrigger& start)
{
    for (size_t i = 0; i < slots.size(); ++i)
    {
        const auto row = static_cast<int32_t>(i);
        slots[i].playerName = FormatString("Player %d", row + 1);
        // The names the computer racers race under.
        slots[i].aiNameIndex = kRivalNameText + row;
        slots[i].targets = {cars[i].GetHandle()};
        slots[i].nodeRect = RushNodeAt(240, 40 + 120 * row);
        cars[i].carType = u"Sample";
        cars[i].position = grid[i];
        cars[i].nodeRect = RushNodeAt(440, 40 + 120 * row);
        start.targets.push_back(slots[i].GetHandle());
    }
}

bool WriteRushFile(const char16_t* name, const std::vector<uint8_t>& bytes)
{
    qxFileWriter out(name);
    out.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    return out.IsOpen();
}
} // namespace

std::vector<uint8_t> SampleRushScript(const std::function<void(qxStartTrigger&)>& header, SampleRushKind kind)
{
    qxServerRouter scene;
    qxStartTrigger start;
    std::array<qxRushCreatePlayer, 4> slots;
    std::array<qxCreateCar, 4> cars;
    qxRushStart rush;
    qxTimeTrigger timer;
    qxRushEndGame end;
    qxSpawnPedestrians crowd;
    std::array<qxCheckpoint, 4> gates;
    const bool race = kind != SampleRushKind::NetworkDrive;
    scene.AddObject(&start);
    scene.AddObject(&rush);
    if (race)
    {
        scene.AddObject(&timer);
        scene.AddObject(&end);
    }
    if (kind == SampleRushKind::Race)
    {
        for (qxCheckpoint& gate : gates)
            scene.AddObject(&gate);
    }
    for (size_t i = 0; i < slots.size(); ++i)
    {
        scene.AddObject(&slots[i]);
        scene.AddObject(&cars[i]);
    }

    start.internalName = u"Rush";
    start.nodeRect = RushNodeAt(40, 40);
    if (header)
        header(start);
    // Each slot makes and adopts its car, then the countdown puts the drivers in. Four abreast across the street and
    // its pavements, noses north: the chase camera stands 110 behind a car, so nobody's first view is the roof of
    // a car behind it. The sample car is 27 wide: 40 apart, no two cars are made inside each other. The network
    // games start on the street north from the centre crossing; the Rush on the ring's west street, where the
    // computer racers' road graph runs.
    const float street = kind == SampleRushKind::Race ? 500.0f : 0.0f;
    const qxVector3 grid[] = {{street - 20.0f, 0.0f, 300.0f},
                              {street + 20.0f, 0.0f, 300.0f},
                              {street - 60.0f, 0.0f, 300.0f},
                              {street + 60.0f, 0.0f, 300.0f}};
    LinkRushSlots(slots, cars, grid, start);
    start.targets.push_back(rush.GetHandle());
    rush.playerTriggers = {slots[0].GetHandle(), slots[1].GetHandle(), slots[2].GetHandle(), slots[3].GetHandle()};
    rush.nodeRect = RushNodeAt(640, 40);
    if (kind == SampleRushKind::Race)
    {
        // Round and round the ring of streets about the centre crossing, clockwise, for the minute: up the west
        // street the cars stand on, along the north one, down the east one and back along the south one, a gate at
        // each corner. Each car is armed at the first gate as it is made: a computer racer plans its way over the
        // ring to the gate it must pass next and would stand on the grid without one, and the player's HUD arrow
        // points there.
        // The gates stand across the street the cars come up: those reached along a street running east and west
        // are turned a quarter round.
        const float corners[][3] = {{500.0f, -500.0f, 0.0f},
                                    {-500.0f, -500.0f, 1.5707964f},
                                    {-500.0f, 500.0f, 0.0f},
                                    {500.0f, 500.0f, 1.5707964f}};
        for (size_t i = 0; i < gates.size(); ++i)
        {
            gates[i].position = {corners[i][0], 0.0f, corners[i][1]};
            gates[i].rotation.RotateAxisPost({0.0f, 1.0f, 0.0f}, corners[i][2]);
            gates[i].targets = {gates[(i + 1) % gates.size()].GetHandle()};
            gates[i].nodeRect = RushNodeAt(440, 520 + 120 * static_cast<int32_t>(i));
        }
        for (qxCreateCar& car : cars)
        {
            car.lights = 1;
            car.targets = {gates[0].GetHandle()};
        }
    }
    if (kind != SampleRushKind::Race)
    {
        // The crowd of the sample mission, around each machine's own view.
        scene.AddObject(&crowd);
        SetSampleCrowd(crowd);
        crowd.nodeRect = RushNodeAt(40, 520);
        start.targets.push_back(crowd.GetHandle());
    }
    if (!race)
    {
        qxMemoryWriter out(u"Scripts\\Drive.qxScript");
        qxSerializeSave(&scene).WriteDump(out, {start.GetHandle()});
        return out.Bytes();
    }
    rush.targets = {timer.GetHandle()};
    // A minute of driving after the release, then the pay-out and back to the front end.
    timer.duration = 60.0f;
    timer.targets = {end.GetHandle()};
    timer.nodeRect = RushNodeAt(840, 40);
    end.respect = 10;
    end.money = 500;
    end.nodeRect = RushNodeAt(1040, 40);

    qxMemoryWriter out(u"Scripts\\Rush.qxScript");
    qxSerializeSave(&scene).WriteDump(out, {start.GetHandle()});
    return out.Bytes();
}

void SetSampleCrowd(qxSpawnPedestrians& crowd)
{
    crowd.spawnInDistance = 900.0f;
    crowd.spawnOutDistance = 150.0f;
    crowd.removeDistance = 1000.0f;
    crowd.count = 16;
}

SampleRushRace SampleSprint()
{
    SampleRushRace sprint;
    // Four abreast on the ring's east street, noses north, as the Rush's grid stands.
    sprint.grid = {{-520.0f, 0.0f, 300.0f}, {-480.0f, 0.0f, 300.0f}, {-560.0f, 0.0f, 300.0f}, {-440.0f, 0.0f, 300.0f}};
    // Anticlockwise round the ring of streets about the centre block: up the east street, along the north one, down the
    // west one and back along the south one, through a gate at each of the four corners, and over the line at the
    // east street's crossing, ahead of the grid.
    sprint.gates = {{{-500.0f, 0.0f, -500.0f}},
                    {{500.0f, 0.0f, -500.0f}, true},
                    {{500.0f, 0.0f, 500.0f}},
                    {{-500.0f, 0.0f, 500.0f}, true},
                    {{-500.0f, 0.0f, 0.0f}}};
    return sprint;
}

std::vector<uint8_t> SampleRushRaceScript(const SampleRushRace& race,
                                          const std::function<void(qxStartTrigger&)>& header)
{
    qxServerRouter scene;
    qxStartTrigger start;
    qxRushStart rush;
    qxResetTrigger reset;
    qxFinish finish;
    qxRushEndGame won;
    qxRushEndGame lost;
    qxSpawnPedestrians crowd;
    qxCreateTextMessage briefing;
    for (qxMessageReceiver* object : {static_cast<qxMessageReceiver*>(&start), static_cast<qxMessageReceiver*>(&rush),
                                      static_cast<qxMessageReceiver*>(&reset), static_cast<qxMessageReceiver*>(&finish),
                                      static_cast<qxMessageReceiver*>(&won), static_cast<qxMessageReceiver*>(&lost)})
        scene.AddObject(object);
    // In place while the scene holds their handles.
    std::vector<qxRushCreatePlayer> slots(race.grid.size());
    std::vector<qxCreateCar> cars(race.grid.size());
    std::vector<qxCheckpoint> gates(race.gates.size());
    for (size_t i = 0; i < slots.size(); ++i)
    {
        scene.AddObject(&slots[i]);
        scene.AddObject(&cars[i]);
    }
    for (qxCheckpoint& gate : gates)
        scene.AddObject(&gate);

    start.internalName = race.internalName;
    start.nodeRect = RushNodeAt(40, 40);
    if (header)
        header(start);
    qxQuaternion heading;
    if (race.south)
        heading.RotateAxisPost({0.0f, 1.0f, 0.0f}, std::numbers::pi_v<float>);
    LinkRushSlots(slots, cars, race.grid, start);
    for (size_t i = 0; i < slots.size(); ++i)
    {
        // A slot with its own car keeps it: with the car select allowed, the computer's racer would take the
        // player's car type instead.
        if (i < race.carTypes.size() && race.carTypes[i] != nullptr)
        {
            cars[i].carType = race.carTypes[i];
            slots[i].allowCarSelect = 0;
        }
        cars[i].rotation = heading;
        cars[i].lights = 1;
        if (!gates.empty())
            cars[i].targets = {gates[0].GetHandle()};
        rush.playerTriggers.push_back(slots[i].GetHandle());
        finish.subjectTriggers.push_back(cars[i].GetHandle());
    }
    // The drivers take the cars, and the race's entries are the cars made: the human's is the player entry.
    start.targets.push_back(rush.GetHandle());
    start.targets.push_back(reset.GetHandle());
    rush.nodeRect = RushNodeAt(640, 40);
    reset.targets = {finish.GetHandle()};
    reset.nodeRect = RushNodeAt(640, 160);
    if (race.briefingKey != 0)
    {
        // Over the game as the countdown runs, without bars: the racers are in view.
        scene.AddObject(&briefing);
        briefing.messageKey = race.briefingKey;
        briefing.nodeRect = RushNodeAt(40, 160);
        start.targets.push_back(briefing.GetHandle());
    }
    if (race.crowd)
    {
        scene.AddObject(&crowd);
        SetSampleCrowd(crowd);
        crowd.nodeRect = RushNodeAt(40, 520);
        start.targets.push_back(crowd.GetHandle());
    }
    qxQuaternion across;
    across.RotateAxisPost({0.0f, 1.0f, 0.0f}, std::numbers::pi_v<float> / 2.0f);
    for (size_t i = 0; i < gates.size(); ++i)
    {
        gates[i].position = race.gates[i].position;
        gates[i].time = race.gateSeconds;
        if (race.gates[i].across)
            gates[i].rotation = across;
        gates[i].targets = {i + 1 < gates.size() ? gates[i + 1].GetHandle() : finish.GetHandle()};
        gates[i].nodeRect = RushNodeAt(840, 40 + 120 * static_cast<int32_t>(i));
    }
    finish.lapCount = race.laps;
    // Every lap but the last arms the first gate again for the car that completed it.
    if (!gates.empty())
        finish.targetTriggers = {gates[0].GetHandle()};
    finish.bonusModel = u"Models\\Bonus.QXM";
    finish.targets = {won.GetHandle()};
    finish.alternateTargets = {lost.GetHandle()};
    finish.nodeRect = RushNodeAt(1040, 40);
    won.respect = race.respect;
    won.money = race.money;
    for (const char16_t* number : race.earnCars)
        won.earnCars.emplace_back(number);
    won.nodeRect = RushNodeAt(1240, 40);
    lost.nodeRect = RushNodeAt(1240, 160);

    qxMemoryWriter out(race.file);
    qxSerializeSave(&scene).WriteDump(out, {start.GetHandle()});
    return out.Bytes();
}

bool WriteSampleRush()
{
    return WriteRushFile(u"Scripts\\Rush.qxScript", SampleRushScript()) && WriteSampleGameOver();
}
