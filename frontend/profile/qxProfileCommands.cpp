// The profile's console commands.
#include "frontend/profile/qxProfileCommands.h"

#include "base/qxLog.h"
#include "core/qxMLP.h"
#include "frontend/profile/qxProfile.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace
{

// Adds the number at the start of the argument (0 when it starts with none) to one of the profile's counters.
class qxAddToCounterCommand : public qxConsoleCommand
{
  public:
    // The member pointer chooses the counter, so one class serves both money and respect. It
    // points into qxProfileRecord and works on the profile because qxProfile derives from it.
    qxAddToCounterCommand(const qxString& name, qxProfile& profile, int32_t qxProfileRecord::*counter)
        : qxConsoleCommand(name), m_profile(profile), m_counter(counter)
    {
    }

    void Execute(const qxString& argument) override
    {
        int32_t& counter = m_profile.*m_counter;
        // A negative number lowers the counter, and there is no floor at 0 here, unlike for
        // respect in BookRewards.
        counter = AddSaturated(counter, argument.ToInt());
        m_profile.Save();
    }

  private:
    qxProfile& m_profile;
    int32_t qxProfileRecord::*m_counter;
};

class qxUnlockAllCarsCommand : public qxConsoleCommand
{
  public:
    qxUnlockAllCarsCommand(qxProfile& profile, qxProfileCommands::CarTypeNames names)
        : qxConsoleCommand(u"KEX"), m_profile(profile), m_names(std::move(names))
    {
    }

    void Execute(const qxString&) override
    {
        // An empty table leaves the list empty, which the car choice reads as every car.
        m_profile.unlockedCars = m_names ? m_names() : std::vector<qxString>();
        m_profile.Save();
    }

  private:
    qxProfile& m_profile;
    qxProfileCommands::CarTypeNames m_names;
};

class qxListRaceResultsCommand : public qxConsoleCommand
{
  public:
    explicit qxListRaceResultsCommand(qxProfile& profile) : qxConsoleCommand(u"LISTBOUTS"), m_profile(profile) {}

    void Execute(const qxString&) override
    {
        // Won is what the profile counts as won everywhere else: a result of 1.
        for (const qxRaceResult& race : m_profile.raceResults)
            LogPrint("%s: %s", race.name, IsWonResult(race.result) ? "Won" : "Lost");
    }

  private:
    qxProfile& m_profile;
};

} // namespace

int32_t AddSaturated(int32_t counter, int32_t amount)
{
    // The sum is formed in 64 bits, as signed 32-bit overflow is undefined. 2147483647 plus 1
    // gives 2147483648 here and is then clamped back to 2147483647.
    const int64_t sum = static_cast<int64_t>(counter) + amount;
    return static_cast<int32_t>(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The commands hold references to the profile, so it must outlive this object.
qxProfileCommands::qxProfileCommands(qxProfile& profile, CarTypeNames carTypeNames)
{
    m_commands.push_back(std::make_unique<qxAddToCounterCommand>(u"VORN", profile, &qxProfileRecord::money));
    m_commands.push_back(std::make_unique<qxAddToCounterCommand>(u"TALMURE", profile, &qxProfileRecord::respect));
    m_commands.push_back(std::make_unique<qxUnlockAllCarsCommand>(profile, std::move(carTypeNames)));
    m_commands.push_back(std::make_unique<qxListRaceResultsCommand>(profile));
}

// Frees the commands without taking them out of a layer, so call RemoveFrom first for each layer
// that was given them.
qxProfileCommands::~qxProfileCommands() = default;

void qxProfileCommands::AddTo(qxMLP& layer)
{
    // The layer gets plain pointers; ownership stays with m_commands.
    for (const std::unique_ptr<qxConsoleCommand>& command : m_commands)
        layer.AddCommand(command.get());
}

void qxProfileCommands::RemoveFrom(qxMLP& layer)
{
    // Hands over the same pointers AddTo gave, so the commands must still exist at this point.
    for (const std::unique_ptr<qxConsoleCommand>& command : m_commands)
        layer.RemoveCommand(command.get());
}
