// qxProfileRaceBook: the races' records kept in the profile (its high-score tables: list A the track records,
// list B the lap records), saved through the profile's atomic save at every change, and the high-score screen
// made for a race finish when the program draws.
#pragma once

#include "script/race/qxRaceRecords.h"

class qxEngine;
class qxProfile;

class qxProfileRaceBook : public qxRaceBook
{
  public:
    // The engine is what the screens draw with; null makes none (a run without a renderer).
    qxProfileRaceBook(qxProfile& profile, qxEngine* engine) : m_profile(profile), m_engine(engine) {}

    int32_t FindOrAddRace(const qxString& name) override;
    std::vector<qxRaceTime> GetTimes(int32_t race, qxRaceList list) const override;
    // A line without a player name (a car nobody named) is the profile's player's.
    void SetTimes(int32_t race, qxRaceList list, const std::vector<qxRaceTime>& times) override;
    std::unique_ptr<qxHighScoreView> MakeHighScoreScreen() override;

  private:
    qxProfile& m_profile;
    qxEngine* const m_engine;
};
