// qxCareerBook: what the end of a paying mission (the Rush end) asks of the front end: the rewards booked into the
// player's career (the profile's progress, saved atomically) and the way back to the front end. The front end
// implements it over the profile and installs the screen it returns to; without one (the editor run alone, tests
// that set none) nothing is booked and the game stays where it is.
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <vector>

// One mission's pay-out as its end action holds it.
struct qxMissionReward
{
    // The mission as the script game was made with it (its script path); race results are kept under it.
    qxString mission;
    // The mission's play-once flag: once won, it pays nothing again.
    bool playOnce = false;
    int32_t respect = 0;
    int32_t money = 0;
    int32_t contacts = 0;
    // Car type numbers (the car type's class number).
    std::vector<int32_t> earnCars;
    std::vector<int32_t> loseCars;

    // Anything to gain: respect, money or contacts above 0, or a car.
    bool Present() const { return respect > 0 || money > 0 || contacts > 0 || !earnCars.empty(); }
};

class qxCareerBook
{
  public:
    virtual ~qxCareerBook() = default;

    // Books the reward and saves: false, with nothing booked, for a play-once mission already won. The respect
    // never falls below 0; a network client's selection is left alone. Whether booked or not, a career whose
    // money is then 0 or less is wiped (cars, results, money, respect, counter, prologue) and saved.
    virtual bool BookRewards(const qxMissionReward& reward, bool networkClient) = 0;
    virtual int32_t GetMoney() const = 0;
    // The normal end: the mission's result (or the prologue's end) and, when the reward was booked, the cars lost
    // and gained; then the career is saved.
    virtual void RecordEnd(const qxMissionReward& reward, bool booked) = 0;
    // After a normal end: back to the front end (a network game keeps its session for the lobby).
    virtual void ReturnToFrontEnd(bool networkGame) = 0;
};
