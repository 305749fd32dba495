// qxProfileCareerBook: a mission's rewards booked into the profile's progress, each change written with the
// profile's atomic save, and the way back to the front end that the front end installs. Each end of a mission
// adds its result to the list (a mission played five times has five); a car is unlocked once.
#pragma once

#include "frontend/profile/qxProfileRecord.h"
#include "script/rush/qxCareerBook.h"
#include "vehicles/qxCarTypeTable.h"

#include <functional>
#include <vector>

class qxProfile;

// The mission's result appended under its key (MissionResultKey), whatever the list holds already.
void RecordRaceResult(std::vector<qxRaceResult>& results, const qxString& name, int32_t result);
// The car's name added to the list when it is not there yet.
void UnlockCar(std::vector<qxString>& cars, const qxString& name);

// A car type's name and number (the number a mission's reward names it by).
struct qxCarNumber
{
    qxString name;
    int32_t number = 0;
};
// Every type of the table in table order; none without a table.
std::vector<qxCarNumber> CarNumbersOf(const qxCarTypeTable* table);
// Every unlocked car of a lost number goes, then every type of an earned number is unlocked, in type order.
void ChangeCars(std::vector<qxString>& unlocked, const std::vector<qxCarNumber>& types,
                const std::vector<int32_t>& lose, const std::vector<int32_t>& earn);

class qxProfileCareerBook : public qxCareerBook
{
  public:
    // Contacts are numbered 0 to 4; the profile's reader holds the level and the selection to that range.
    static constexpr int32_t kLastContact = 4;

    explicit qxProfileCareerBook(qxProfile& profile) : m_profile(profile) {}

    bool BookRewards(const qxMissionReward& reward, bool networkClient) override;
    int32_t GetMoney() const override;
    void RecordEnd(const qxMissionReward& reward, bool booked) override;
    void ReturnToFrontEnd(bool networkGame) override;

    // Installed by the front end: the screen a normal end returns to. Unset, the game stays where it is.
    std::function<void(bool networkGame)> returnToFrontEnd;
    // The car types the rewards name by number: none unless the front end hands in its table.
    std::function<std::vector<qxCarNumber>()> carTypes = [] { return std::vector<qxCarNumber>(); };

  private:
    qxProfile& m_profile;
};
