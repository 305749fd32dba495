// The missions of the contacts as the select screen lists them: each read from one script's start trigger,
// locked by the player's progress, and started with a script variant and computer cars chosen by the
// mission's rules. Everything here works without a screen, so the select menu and its tests share it.
#pragma once

#include "frontend/profile/qxProfileRecord.h"
#include "frontend/select/qxMissionEntry.h"

#include "base/qxString.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

struct qxScriptServices;
class qxProfile;

// A car type (by name hash, 0 for none) and paint forced on one player slot.
struct qxForcedCarChoice
{
    int32_t hash = 0;
    int32_t colour = 0;
};

struct qxMissionInfo
{
    // The script file(s) of the mission.
    std::vector<qxString> scripts;
    qxString name;
    qxString description;
    int32_t requiredRespect = 0;
    int32_t requiredMoney = 0;
    int32_t aiCarRule = 0;
    // A play-once mission the profile has won.
    uint8_t raceWon = 0;
    // Forces the car flag off; no script sets it (the start trigger has no such field).
    uint8_t carFlagForbidden = 0;
    std::array<qxForcedCarChoice, 4> forcedCars{};
};

// The progress the list is judged by: the profile's, or on a network client the host's.
struct qxMissionProgress
{
    int32_t respect = 0;
    int32_t money = 0;
    int32_t contactLevel = 0;
    int32_t missionCounter = 0;
};

// The contacts the panel has pages for.
inline constexpr int32_t kContactCount = 5;

// The key a mission's results are stored under, in the profile's race results and in the high-score tables:
// the name the running game takes from its script path ("Scripts\Contact1_B1.qxScript" gives "Contact1_B1"); a
// mission in a folder below the scripts folder keeps that folder ("Scripts\MP\Contact1_C1.qxScript" gives
// "MP\Contact1_C1"), so that a network game never books the single-player mission of its file name; a name
// without folder and extension is its own key.
qxString MissionResultKey(const qxString& scriptPath);
// Whether a result stored under the name is the mission's (a script path or a key): both are compared by their
// keys, letter case aside, so that results a profile holds under a script path still count.
bool IsResultOfMission(const qxString& stored, const qxString& mission);

// The file patterns of contact n (1..5), in the order they are read.
std::vector<qxString> ContactPatterns(int32_t contact, bool network);

// Reads every script matching the pattern (sorted) and appends one mission and one profile entry per file.
// A script without a start trigger gives a mission with empty texts, no requirements and no forced cars.
void ReadMissionsFromPattern(qxScriptServices& services, const std::function<qxString(int32_t)>& text,
                             const qxProfile& profile, const qxString& pattern, std::vector<qxMissionInfo>& missions,
                             std::vector<qxMissionEntry>& entries);

// Mission k (0-based) of its contact is locked while money, respect or the mission counter fall short.
bool IsMissionLocked(const qxMissionInfo& mission, int32_t k, const qxMissionProgress& progress);

// The language text that states the respect requirement: 50200 when met, else 50201..50204 by the shortfall.
int32_t RespectRequirementText(int32_t required, int32_t respect);

// The index of the script to play: among those named least often in the results (letter case ignored),
// one drawn at random. -1 without scripts.
int32_t ChooseScriptVariant(const std::vector<qxString>& scripts, const std::vector<qxRaceResult>& results,
                            const std::function<int32_t()>& random);

// What the computer-car rule needs to know of a car type.
struct qxAiCarType
{
    int32_t carClass = 0;
    int32_t paintJobs = 0;
};

struct qxCarChoice
{
    int32_t type = 0;
    int32_t colour = 0;
    bool operator==(const qxCarChoice&) const = default;
};

// The cars the computer players may drive under the rule: 0 the player's type in its other paints, 1 the
// player's car itself, 2 the other types of its class, 3 the types of a higher class, 4 the types of a lower
// class. An empty set falls back (3 and 4 to 2, 2 to 0, 0 to 2 and then 3), and as a last resort every car type in
// every paint. Empty only without car types.
std::vector<qxCarChoice> AiCandidates(int32_t rule, int32_t playerType, int32_t playerColour,
                                      const std::vector<qxAiCarType>& carTypes);

// Three cars drawn from the candidates without repeats, the list refilled when it runs empty.
std::vector<qxCarChoice> DrawAiCars(const std::vector<qxCarChoice>& candidates, int32_t count,
                                    const std::function<int32_t()>& random);
// The drawn cars of the computer players of a single-player start (the players of slots 1, 2, 3 in order), each of
// them replaced by the car the mission forces on its slot, when one is forced and a car type has its name
// (typeOfHash gives the type's index, or -1): a race can set its rivals whatever the player drives.
std::vector<qxCarChoice> ForceAiCars(std::vector<qxCarChoice> drawn, const std::array<qxForcedCarChoice, 4>& forced,
                                     const std::function<int32_t(int32_t)>& typeOfHash);
