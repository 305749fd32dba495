// The game world's console commands: "BOOST" always, and with the test switch the developer set that moves
// and fixes the camera, edits the sky's lights and fog and saves them, tunes the simulation and switches
// debug views. The object owns the commands and registers them with the game world layer in that order;
// destroying it takes them off the layer.
#pragma once

#include "base/qxString.h"
#include "core/qxConsoleCommand.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class qxCar;
class qxGameWorld;

// Steps per second "SETSTEPSIZE" accepts: 0 would make the step infinite and stop the simulation for good, a
// negative step would never use up the frame's time, and more than this would not finish a frame.
inline constexpr int32_t kMinStepsPerSecond = 1;
inline constexpr int32_t kMaxStepsPerSecond = 1000;
// Entries of the environment's light list that "SETLIGHT" can select: three static, three dynamic.
inline constexpr int32_t kSelectableLights = 6;

// The car the local player sits in; null on foot or without a game.
qxCar* LocalPlayerCar(qxGameWorld& world);
// The engine's switch argument: "0" off, "1" on, anything else toggles; leading blanks skipped.
bool ApplySwitchArgument(const qxString& argument, bool current);
// The light "SETLIGHT n" selects: n - 1 for 2..6, the first for anything below, the last for anything above.
int32_t SelectedLightOf(int32_t n);

// A command that runs a function of its argument.
class qxFunctionCommand : public qxConsoleCommand
{
  public:
    qxFunctionCommand(const char16_t* name, std::function<void(const qxString&)> run)
        : qxConsoleCommand(name), m_run(std::move(run))
    {
    }
    void Execute(const qxString& argument) override { m_run(argument); }

  private:
    std::function<void(const qxString&)> m_run;
};

class qxGameCommands
{
  public:
    qxGameCommands(qxGameWorld& world, bool testSwitch);
    ~qxGameCommands();

    qxGameCommands(const qxGameCommands&) = delete;
    qxGameCommands& operator=(const qxGameCommands&) = delete;

  private:
    void Add(const char16_t* name, std::function<void(const qxString&)> run);
    void AddDebugCommands();

    qxGameWorld& m_world;
    std::vector<std::unique_ptr<qxFunctionCommand>> m_commands;
};
