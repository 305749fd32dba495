// morvane-hostile-missions GAME_FOLDER: writes into the game folder's Scripts the missions a careless or hostile
// author could give the game, each a few kilobytes, for the end-to-end tests to load from the console:
// - "Diamond": two dummy triggers a level, each firing both of the next level's, 40 levels: no ring and never more
//   than 40 deep, yet the start's one firing would pass on 2^41 - 2 times.
// - "DiamondCar": the same 20 levels deep, with a create-car action under the last level, asked for a million times.
// - "CarLoop": a time trigger of 0 seconds that starts itself again and asks for a car at every step.
// - "MessageLoop": the same loop showing the same text message at every step.
// - "Loops": one loop doing both.
// - "PeopleAtOnePoint" and "PeopleSpread": 127 people on foot asked for at one point of the street, and the same
//   127 a few metres apart.
// The missions are written by the game's own object dump writer.
#include "base/qxLog.h"
#include "base/qxLogOutput.h"
#include "base/qxString.h"
#include "net/qxServerRouter.h"
#include "script/actions/qxCreateCar.h"
#include "script/actions/qxCreatePed.h"
#include "script/actions/qxCreateTextMessage.h"
#include "script/actions/qxDummyTrigger.h"
#include "script/actions/qxStartTrigger.h"
#include "script/actions/qxTimeTrigger.h"
#include "script/machinery/qxSerializeSave.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace
{

class HostileStderr : public qxLogOutput
{
  public:
    void Write(int32_t, const qxString& text) override { std::fprintf(stderr, "%s\n", ToUtf8(text).c_str()); }
};

// The objects of one mission, registered in a scene of their own for the writer to find by handle.
class HostileMission
{
  public:
    HostileMission() { m_scene.AddObject(&m_start); }
    HostileMission(const HostileMission&) = delete;
    HostileMission& operator=(const HostileMission&) = delete;

    template <typename T> T& Make()
    {
        auto made = std::make_unique<T>();
        T& object = *made;
        m_scene.AddObject(&object);
        m_owned.push_back(std::move(made));
        return object;
    }
    qxStartTrigger& Start() { return m_start; }
    bool Write(const char16_t* name)
    {
        return qxSerializeSave(&m_scene).WriteDump(FormatString("Scripts\\%s.qxScript", qxString(name)),
                                                   {m_start.GetHandle()});
    }

  private:
    // The objects unregister themselves when they go, before the scene does.
    qxServerRouter m_scene;
    qxStartTrigger m_start;
    std::vector<std::unique_ptr<qxMessageReceiver>> m_owned;
};

// A text of the sample folder's language file.
constexpr int32_t kHostileMessageKey = 9100;

// The car of the sample folder, on the street south of the centre's crossing.
void AskForSampleCar(qxCreateCar& car)
{
    car.carType = u"Sample";
    car.position = {0.0f, 0.0f, 250.0f};
}

bool WriteDiamond(const char16_t* name, int32_t levels, bool carAtTheEnd)
{
    HostileMission mission;
    std::vector<int32_t> next;
    if (carAtTheEnd)
    {
        auto& car = mission.Make<qxCreateCar>();
        AskForSampleCar(car);
        next = {car.GetHandle()};
    }
    for (int32_t level = 0; level < levels; ++level)
    {
        auto& left = mission.Make<qxDummyTrigger>();
        auto& right = mission.Make<qxDummyTrigger>();
        left.targets = next;
        right.targets = next;
        next = {left.GetHandle(), right.GetHandle()};
    }
    mission.Start().targets = next;
    return mission.Write(name);
}

// A 0-second time trigger that starts itself again: it fires at every step, the action beside it with it.
template <typename Action> bool WriteLoop(const char16_t* name, void (*setUp)(Action&))
{
    HostileMission mission;
    auto& timer = mission.Make<qxTimeTrigger>();
    auto& action = mission.Make<Action>();
    setUp(action);
    timer.duration = 0.0f;
    timer.targets = {action.GetHandle(), timer.GetHandle()};
    mission.Start().targets = {timer.GetHandle()};
    return mission.Write(name);
}

bool WriteBothLoops()
{
    HostileMission mission;
    auto& timer = mission.Make<qxTimeTrigger>();
    auto& car = mission.Make<qxCreateCar>();
    auto& message = mission.Make<qxCreateTextMessage>();
    AskForSampleCar(car);
    message.messageKey = kHostileMessageKey;
    timer.duration = 0.0f;
    timer.targets = {car.GetHandle(), message.GetHandle(), timer.GetHandle()};
    mission.Start().targets = {timer.GetHandle()};
    return mission.Write(u"Loops");
}

bool WritePeople(const char16_t* name, float spacing)
{
    constexpr int32_t kPeople = 127;
    HostileMission mission;
    for (int32_t i = 0; i < kPeople; ++i)
    {
        auto& ped = mission.Make<qxCreatePed>();
        ped.pedType = u"Walker";
        // On the pavement east of the street the sample's car starts on, in rows of ten.
        ped.position = {90.0f + spacing * static_cast<float>(i % 10), 0.0f,
                        250.0f - spacing * static_cast<float>(i / 10)};
        ped.health = ped.maxHealth = 100.0f;
        mission.Start().targets.push_back(ped.GetHandle());
    }
    return mission.Write(name);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: morvane-hostile-missions GAME_FOLDER\n");
        return 2;
    }
    qxLog::Get()->AddOutput(new HostileStderr());
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(argv[1]) / "Scripts", error);
    if (!error)
        std::filesystem::current_path(argv[1], error);
    if (error)
    {
        std::fprintf(stderr, "morvane-hostile-missions: cannot use %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    const bool ok =
        WriteDiamond(u"Diamond", 40, false) && WriteDiamond(u"DiamondCar", 20, true) &&
        WriteLoop<qxCreateCar>(u"CarLoop", [](qxCreateCar& car) { AskForSampleCar(car); }) &&
        WriteLoop<qxCreateTextMessage>(u"MessageLoop",
                                       [](qxCreateTextMessage& message) { message.messageKey = kHostileMessageKey; }) &&
        WriteBothLoops() && WritePeople(u"PeopleAtOnePoint", 0.0f) && WritePeople(u"PeopleSpread", 4.0f);
    return ok ? 0 : 1;
}
