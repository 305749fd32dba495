// qxProfileCareerBook: the rewards, the wipe of a career whose money ran out, the mission's result and the cars.
#include "frontend/qxProfileCareerBook.h"

#include "frontend/qxProfile.h"
#include "frontend/qxProfileCommands.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxCarTypeTable.h"

#include <algorithm>
#include <optional>

// A stored 1 is final: a later 0 finds the entry and changes nothing, while 0 followed by 1 ends
// as 1.
void RecordRaceResult(std::vector<qxRaceResult>& results, const qxString& name, int32_t result)
{
    const auto found =
        std::find_if(results.begin(), results.end(), [&name](const qxRaceResult& entry) { return entry.name == name; });
    if (found == results.end())
        results.push_back({name, result});
    else if (result == 1)
        found->result = 1;
}

void UnlockCar(std::vector<qxString>& cars, const qxString& name)
{
    if (std::find(cars.begin(), cars.end(), name) == cars.end())
        cars.push_back(name);
}

const qxCarTypeTable* qxProfileCareerBook::CarTypes() const
{
    // The program's table is asked for at each call rather than kept from construction; it may be
    // null, which RecordEnd checks.
    return m_carTypes != nullptr ? m_carTypes : GetCarTypes();
}

bool qxProfileCareerBook::BookRewards(const qxMissionReward& reward, bool networkClient)
{
    qxProfile& p = m_profile;
    // A play-once mission already won books nothing, yet the money check further down still runs.
    const bool booked = !(reward.playOnce && p.HasWonRace(reward.mission));
    if (booked)
    {
        const int32_t oldRespect = p.respect;
        const int32_t oldMoney = p.money;
        const int32_t oldCounter = p.missionCounter;
        const bool present = reward.Present();
        // Reads the results that RecordEnd writes, so the rewards must be booked first: with this
        // win already recorded, the mission counter would not rise.
        const bool wonBefore = std::any_of(p.raceResults.begin(), p.raceResults.end(), [&reward](const qxRaceResult& r) {
            return r.result == 1 && r.name == reward.mission;
        });
        if (p.prologueDone != 0 && present && !wonBefore)
            p.missionCounter = AddSaturated(p.missionCounter, 1);
        // Respect stops at 0, but money may go negative here: 500 with a reward of -700 gives
        // -200, which the check below turns into a wipe.
        p.respect = std::max(0, AddSaturated(p.respect, reward.respect));
        p.money = AddSaturated(p.money, reward.money);
        p.contactLevel = std::clamp(AddSaturated(p.contactLevel, reward.contacts), 0, kLastContact);
        // The menu selection moves on only if these gains unlocked no mission, and never on a
        // network client.
        if (!networkClient &&
            !p.FindNewlyUnlockedMission(oldRespect, oldMoney, oldCounter, p.respect, p.money, p.missionCounter))
        {
            if (reward.contacts == 1)
            {
                p.selectedContact = std::min(p.selectedContact + 1, kLastContact);
                p.selectedMission = 0;
            }
            else if (reward.playOnce && present)
            {
                p.selectedMission = 0;
            }
        }
        p.Save();
    }
    // Exactly 0 counts as ruined too. Clearing prologueDone makes a following RecordEnd take its
    // prologue branch, so that mission's result is not listed.
    if (p.money <= 0)
    {
        p.unlockedCars.clear();
        p.raceResults.clear();
        p.money = 0;
        p.respect = 0;
        p.missionCounter = 0;
        p.prologueDone = 0;
        p.Save();
    }
    return booked;
}

int32_t qxProfileCareerBook::GetMoney() const
{
    return m_profile.money;
}

void qxProfileCareerBook::RecordEnd(const qxMissionReward& reward, bool booked)
{
    qxProfile& p = m_profile;
    // The first mission ended with prologueDone at 0 only sets the flag; its result is not stored.
    if (p.prologueDone != 0)
        RecordRaceResult(p.raceResults, reward.mission, reward.Present() ? 1 : 0);
    else
        p.prologueDone = 1;
    const qxCarTypeTable* const types = CarTypes();
    if (booked && types != nullptr)
    {
        // A name without a type yields nullopt, which equals no number, so such a car stays in the
        // list.
        const auto numberOf = [types](const qxString& name) -> std::optional<int32_t> {
            const qxCarType* const type = types->GetType(types->FindCarType(name, false));
            if (type == nullptr)
                return std::nullopt;
            return type->settings.carClass;
        };
        // Losses go before gains: a class in both lists ends up unlocked.
        for (const int32_t number : reward.loseCars)
            std::erase_if(p.unlockedCars, [&](const qxString& name) { return numberOf(name) == number; });
        for (const int32_t number : reward.earnCars)
        {
            // One number unlocks every type of that class, not a single car.
            for (int32_t i = 0; i < types->GetCount(); ++i)
            {
                const qxCarType* const type = types->GetType(i);
                if (type != nullptr && type->settings.carClass == number)
                    UnlockCar(p.unlockedCars, type->name);
            }
        }
    }
    p.Save();
}

void qxProfileCareerBook::ReturnToFrontEnd(bool networkGame)
{
    // Calling an empty std::function would throw, hence the test.
    if (returnToFrontEnd)
        returnToFrontEnd(networkGame);
}
