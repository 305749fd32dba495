// qxProfileCareerBook: a mission's rewards booked into the profile's progress, each change written with the
// profile's atomic save, and the way back to the front end that the front end installs. Lists never gain a
// duplicate: a mission has one race result (a win stays a win) and a car is unlocked once.
#pragma once

#include "frontend/qxProfileRecord.h"
#include "script/qxCareerBook.h"

#include <functional>
#include <vector>

class qxCarTypeTable;
class qxProfile;

// The mission's result under its name: added when there is none, else a win replaces a loss.
void RecordRaceResult(std::vector<qxRaceResult>& results, const qxString& name, int32_t result);
// The car's name added to the list when it is not there yet.
void UnlockCar(std::vector<qxString>& cars, const qxString& name);

class qxProfileCareerBook : public qxCareerBook
{
  public:
    // Contacts are numbered 0 to 4; the profile's reader holds the level and the selection to that range.
    static constexpr int32_t kLastContact = 4;

    // The car types are looked up through the program's table (GetCarTypes) unless a table is given.
    explicit qxProfileCareerBook(qxProfile& profile, const qxCarTypeTable* carTypes = nullptr)
        : m_profile(profile), m_carTypes(carTypes)
    {
    }

    bool BookRewards(const qxMissionReward& reward, bool networkClient) override;
    int32_t GetMoney() const override;
    void RecordEnd(const qxMissionReward& reward, bool booked) override;
    void ReturnToFrontEnd(bool networkGame) override;

    // Installed by the front end: the screen a normal end returns to. Unset, the game stays where it is.
    std::function<void(bool networkGame)> returnToFrontEnd;

  private:
    const qxCarTypeTable* CarTypes() const;

    qxProfile& m_profile;
    const qxCarTypeTable* m_carTypes;
};
