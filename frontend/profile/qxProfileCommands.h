// The profile's console commands: "VORN" n adds to the money and "TALMURE" n to the respect, "KEX" unlocks every
// car type, "LISTBOUTS" lists the race results. Each change is written at once. They live for the whole run and
// join the layer that offers them while it exists.
#pragma once

#include "base/qxString.h"
#include "core/qxConsoleCommand.h"

#include <functional>
#include <memory>
#include <vector>

class qxMLP;
class qxProfile;

class qxProfileCommands
{
  public:
    // The names of every car type, in the car-type table's order.
    using CarTypeNames = std::function<std::vector<qxString>()>;

    qxProfileCommands(qxProfile& profile, CarTypeNames carTypeNames);
    ~qxProfileCommands();

    qxProfileCommands(const qxProfileCommands&) = delete;
    qxProfileCommands& operator=(const qxProfileCommands&) = delete;

    void AddTo(qxMLP& layer);
    void RemoveFrom(qxMLP& layer);

  private:
    std::vector<std::unique_ptr<qxConsoleCommand>> m_commands;
};

// counter + amount, held to the int32 range instead of wrapping.
int32_t AddSaturated(int32_t counter, int32_t amount);
