// What a race keeps between runs and shows at its end: the track and lap records of each race in the player's
// profile, and the front end's high-score screen. game/ declares them; the front end implements them over its
// profile and its screen; a run without them (tests, the editor alone) keeps no records.
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxMessageReceiver;

// One record line: who drove, in which car, in how many seconds.
struct qxRaceTime
{
    qxString player;
    qxString car;
    float time = 0.0f;

    bool operator==(const qxRaceTime&) const = default;
};

// The two lists of a race: totals of the whole race, and single laps.
enum class qxRaceList : int32_t
{
    Track = 0,
    Lap = 1,
};

// How many lines each list keeps.
constexpr size_t kTrackRecordLimit = 10;
constexpr size_t kLapRecordLimit = 5;

// A record enters an empty list; otherwise it goes before the first line with a strictly greater time (an equal
// time stays ahead of it) and the list is cut to the limit; a time no line beats enters nowhere, even while the
// list has room. The place it took, or -1 when it did not enter.
int32_t InsertRaceTime(std::vector<qxRaceTime>& list, const qxRaceTime& record, size_t limit);

// The front end's high-score screen as the race finish drives it: an entity the finish registers once, tells
// which race to show, shows, and polls until the player closes it.
class qxHighScoreView
{
  public:
    virtual ~qxHighScoreView() = default;

    virtual qxMessageReceiver& GetReceiver() = 0;
    // The race's index among the profile's records and the name the screen shows for the player.
    virtual void SetTable(int32_t raceIndex, const qxString& playerName) = 0;
    // False, and nothing shown, while the race index names no record.
    virtual bool Show() = 0;
    virtual bool IsShown() const = 0;
    // Whether the close button was clicked since the last question: the click is taken, so one click answers
    // yes once.
    virtual bool TakeClosed() = 0;
};

class qxRaceBook
{
  public:
    virtual ~qxRaceBook() = default;

    // The index of the race's records (the name compared as it stands), appended with empty lists when the
    // profile has none yet.
    virtual int32_t FindOrAddRace(const qxString& name) = 0;
    // The lines of one list; empty for an index that names no race.
    virtual std::vector<qxRaceTime> GetTimes(int32_t race, qxRaceList list) const = 0;
    // Replaces the list and saves the profile (atomically: a failed save leaves the previous file).
    virtual void SetTimes(int32_t race, qxRaceList list, const std::vector<qxRaceTime>& times) = 0;
    // A new screen; null where none can be shown (no renderer).
    virtual std::unique_ptr<qxHighScoreView> MakeHighScoreScreen() = 0;
};

// "m:ss" in whole seconds, each part truncated; a negative or not-a-number time counts as 0 and a huge one is
// held at ten thousand hours, so the conversion to whole numbers is always defined.
qxString FormatMinutesSeconds(float seconds);
