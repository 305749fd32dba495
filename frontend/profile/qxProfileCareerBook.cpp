// qxProfileCareerBook: the rewards, the wipe of a career whose money ran out, the mission's result and the cars.
#include "frontend/profile/qxProfileCareerBook.h"

#include "base/qxLog.h"
#include "frontend/profile/qxProfile.h"
#include "frontend/profile/qxProfileCommands.h"
#include "frontend/select/qxMissionList.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxCarTypeTable.h"

#include <algorithm>
#include <optional>

void RecordRaceResult(std::vector<qxRaceResult>& results, const qxString& name, int32_t result)
{
    // Every end is a race of its own: the career counts them all, won and lost, and the select screen plays the
    // variant raced least.
    results.push_back({MissionResultKey(name), result});
}

void UnlockCar(std::vector<qxString>& cars, const qxString& name)
{
    if (std::find(cars.begin(), cars.end(), name) == cars.end())
        cars.push_back(name);
}

std::vector<qxCarNumber> CarNumbersOf(const qxCarTypeTable* table)
{
    std::vector<qxCarNumber> types;
    // The null test sits in the loop condition, so without a table the body is not entered and the
    // list comes back empty.
    for (int32_t i = 0; table != nullptr && i < table->GetCount(); ++i)
    {
        // Indexes without a type are skipped, so the result can be shorter than the table's count.
        if (const qxCarType* const type = table->GetType(i))
            types.push_back({type->name, type->settings.carClass});
    }
    return types;
}

// Losses come before earnings, so a number in both lists ends up unlocked. With types A and B of
// number 3 and C of number 5, unlocked A and C, lose 3 and earn 3 leave C, A, B: A goes, then
// every type of 3 is added.
void ChangeCars(std::vector<qxString>& unlocked, const std::vector<qxCarNumber>& types,
                const std::vector<int32_t>& lose, const std::vector<int32_t>& earn)
{
    // Names are looked up as the car-type table looks them up: letter case aside.
    const auto numberOf = [&types](const qxString& name) -> std::optional<int32_t> {
        const int32_t hash = HashCarTypeName(name);
        for (const qxCarNumber& type : types)
        {
            if (HashCarTypeName(type.name) == hash)
                return type.number;
        }
        return std::nullopt;
    };
    for (const int32_t number : lose)
        std::erase_if(unlocked, [&](const qxString& name) { return numberOf(name) == number; });
    for (const int32_t number : earn)
    {
        for (const qxCarNumber& type : types)
        {
            if (type.number == number)
                UnlockCar(unlocked, type.name);
        }
    }
}

// Call this before RecordEnd for the same end. RecordEnd adds the win to raceResults; if it were
// there already, a mission paid once would be refused and the mission counter would not move.
bool qxProfileCareerBook::BookRewards(const qxMissionReward& reward, bool networkClient)
{
    qxProfile& p = m_profile;
    const bool booked = !(reward.playOnce && p.HasWonRace(reward.mission));
    if (booked)
    {
        // The old values are taken before any change, because FindNewlyUnlockedMission compares
        // both sides to see what this reward opened.
        const int32_t oldRespect = p.respect;
        const int32_t oldMoney = p.money;
        const int32_t oldCounter = p.missionCounter;
        const bool present = reward.Present();
        const bool wonBefore =
            std::any_of(p.raceResults.begin(), p.raceResults.end(), [&reward](const qxRaceResult& r) {
                return r.result == 1 && IsResultOfMission(r.name, reward.mission);
            });
        // The counter moves only for the first win of a mission, and not while prologueDone is
        // still 0.
        if (p.prologueDone != 0 && present && !wonBefore)
            p.missionCounter = AddSaturated(p.missionCounter, 1);
        // Respect stops at 0: 3 with a reward of -5 gives 0. Money may go below 0 here, and the
        // test after the booking deals with that.
        p.respect = std::max(0, AddSaturated(p.respect, reward.respect));
        p.money = AddSaturated(p.money, reward.money);
        p.contactLevel = std::clamp(AddSaturated(p.contactLevel, reward.contacts), 0, kLastContact);
        // A network client skips the search as well as the fallback, so its selection stays put.
        // When the search finds a mission it has set the selection itself, and the fallback is not
        // used.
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
    // Stands outside the booking, so it also runs when nothing was booked. Money of exactly 0 is
    // enough: 300 with a reward of -300 wipes the career.
    if (p.money <= 0)
    {
        p.unlockedCars.clear();
        p.raceResults.clear();
        p.money = 0;
        p.respect = 0;
        p.missionCounter = 0;
        // With this at 0, the next RecordEnd adds no result and only sets it back to 1.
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
    // The end that finds prologueDone at 0 only marks the prologue as done; results are listed
    // from the next end on.
    if (p.prologueDone != 0)
    {
        RecordRaceResult(p.raceResults, reward.mission, reward.Present() ? 1 : 0);
        // What the profile now says of the mission, for whoever reads the log of a game that has moved on.
        LogPrint("qxProfileCareerBook: %s is recorded as %s", reward.mission, reward.Present() ? "won" : "lost");
    }
    else
        p.prologueDone = 1;
    // The cars follow the booking: a mission whose reward was refused changes none. An unset
    // carTypes gives an empty type list, with which ChangeCars does nothing.
    if (booked)
        ChangeCars(p.unlockedCars, carTypes ? carTypes() : std::vector<qxCarNumber>{}, reward.loseCars,
                   reward.earnCars);
    p.Save();
}

void qxProfileCareerBook::ReturnToFrontEnd(bool networkGame)
{
    if (returnToFrontEnd)
        returnToFrontEnd(networkGame);
}
