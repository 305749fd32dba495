// The missions of the contacts: reading them from the scripts, their locks, and the choices a start makes.
#include "frontend/select/qxMissionList.h"

#include "base/qxFileSystem.h"
#include "base/qxFormat.h"
#include "frontend/profile/qxProfile.h"
#include "script/actions/qxStartTrigger.h"
#include "script/machinery/qxScriptLoader.h"
#include "session/qxScriptGame.h"
#include "vehicles/qxCarTypeTable.h"

#include <algorithm>

qxString MissionResultKey(const qxString& scriptPath)
{
    // A name without folder and extension is its own key.
    const qxString name = ScriptShortName(scriptPath);
    if (name.IsEmpty())
        return scriptPath;
    // Below the scripts folder the key keeps the folders under it: the network games' missions (Scripts\MP\...)
    // carry the file names of single-player ones, and a network game's end must never count as theirs. A mission
    // straight in the folder keeps its short name, the key profiles have always stored.
    const qxString folder = u"SCRIPTS\\";
    if (scriptPath.Length() <= folder.Length() || scriptPath.Substring({0, folder.Length()}).ToUpper() != folder)
        return name;
    const int32_t dot = scriptPath.FindCharReverse(u'.');
    return scriptPath.Substring({folder.Length(), dot - folder.Length()});
}

bool IsResultOfMission(const qxString& stored, const qxString& mission)
{
    qxString a = MissionResultKey(stored);
    qxString b = MissionResultKey(mission);
    return a.ToUpper() == b.ToUpper();
}

std::vector<qxString> ContactPatterns(int32_t contact, bool network)
{
    static constexpr const char* kParts[] = {"C", "B1", "B2", "B3", "B4", "BCAB"};
    std::vector<qxString> patterns;
    for (const char* part : kParts)
        patterns.push_back(FormatString(
            network ? "Scripts\\MP\\Contact%d_%s*.qxScript" : "Scripts\\Contact%d_%s*.qxScript", contact, part));
    return patterns;
}

void ReadMissionsFromPattern(qxScriptServices& services, const std::function<qxString(int32_t)>& text,
                             const qxProfile& profile, const qxString& pattern, std::vector<qxMissionInfo>& missions,
                             std::vector<qxMissionEntry>& entries)
{
    std::vector<qxString> files;
    ListFiles(files, pattern, true, true);
    for (const qxString& path : files)
    {
        qxMissionInfo mission;
        qxMissionEntry entry;
        entry.scriptPath = path;
        // The roots live in a scene of their own and are destroyed with it: the game's scene is left alone.
        const qxScriptRoots roots = ReadScriptRoots(services, path);
        for (const int32_t handle : roots.GetHandles())
        {
            const auto* const start = dynamic_cast<const qxStartTrigger*>(roots.Find(handle));
            if (start == nullptr)
                continue;
            if (text)
            {
                mission.name = text(start->nameKey);
                mission.description = text(start->descriptionKey);
            }
            mission.requiredRespect = start->requiredRespect;
            mission.requiredMoney = start->requiredMoney;
            mission.aiCarRule = start->aiMode;
            // The play-once flag is what marks a mission as a race the profile can win once.
            if (start->playOnce != 0 && profile.HasWonRace(MissionResultKey(path)))
                mission.raceWon = 1;
            entry.race = start->playOnce;
            entry.requiredMoney = start->requiredMoney;
            entry.requiredRespect = start->requiredRespect;
            for (size_t j = 0; j < mission.forcedCars.size(); ++j)
                mission.forcedCars[j] = {HashCarTypeName(start->forcedCars[j].car), start->forcedCars[j].colour};
            break;
        }
        mission.scripts.push_back(path);
        missions.push_back(std::move(mission));
        entries.push_back(std::move(entry));
    }
}

bool IsMissionLocked(const qxMissionInfo& mission, int32_t k, const qxMissionProgress& progress)
{
    return progress.money < mission.requiredMoney || progress.respect < mission.requiredRespect ||
           progress.missionCounter < k;
}

int32_t RespectRequirementText(int32_t required, int32_t respect)
{
    if (respect >= required)
        return 50200;
    // In 64 bits: a requirement and a respect far apart do not overflow.
    const int64_t missing = static_cast<int64_t>(required) - respect;
    if (missing <= 50)
        return 50201;
    if (missing <= 100)
        return 50202;
    if (missing <= 250)
        return 50203;
    return 50204;
}

int32_t ChooseScriptVariant(const std::vector<qxString>& scripts, const std::vector<qxRaceResult>& results,
                            const std::function<int32_t()>& random)
{
    if (scripts.empty())
        return -1;
    std::vector<size_t> counts;
    for (const qxString& script : scripts)
    {
        counts.push_back(
            static_cast<size_t>(std::count_if(results.begin(), results.end(), [&script](const qxRaceResult& r) {
                return IsResultOfMission(r.name, script);
            })));
    }
    const size_t fewest = *std::min_element(counts.begin(), counts.end());
    std::vector<int32_t> least;
    for (size_t i = 0; i < counts.size(); ++i)
    {
        if (counts[i] == fewest)
            least.push_back(static_cast<int32_t>(i));
    }
    const int32_t draw = least.size() > 1 && random ? random() : 0;
    return least[static_cast<size_t>(std::max(draw, 0)) % least.size()];
}

namespace
{

void AddAllPaints(std::vector<qxCarChoice>& out, int32_t type, const qxAiCarType& info, int32_t except = -1)
{
    for (int32_t paint = 0; paint < info.paintJobs; ++paint)
    {
        if (paint != except)
            out.push_back({type, paint});
    }
}

std::vector<qxCarChoice> CandidatesOfRule(int32_t rule, int32_t playerType, int32_t playerColour,
                                          const std::vector<qxAiCarType>& carTypes)
{
    std::vector<qxCarChoice> out;
    const int32_t count = static_cast<int32_t>(carTypes.size());
    if (playerType < 0 || playerType >= count)
        return out;
    const qxAiCarType& player = carTypes[static_cast<size_t>(playerType)];
    switch (rule)
    {
    case 0:
        AddAllPaints(out, playerType, player, playerColour);
        break;
    case 1:
        out.push_back({playerType, playerColour});
        break;
    case 2:
        for (int32_t t = 0; t < count; ++t)
        {
            if (t != playerType && carTypes[static_cast<size_t>(t)].carClass == player.carClass)
                AddAllPaints(out, t, carTypes[static_cast<size_t>(t)]);
        }
        break;
    case 3:
        for (int32_t t = 0; t < count; ++t)
        {
            if (carTypes[static_cast<size_t>(t)].carClass > player.carClass)
                AddAllPaints(out, t, carTypes[static_cast<size_t>(t)]);
        }
        break;
    case 4:
        for (int32_t t = 0; t < count; ++t)
        {
            if (carTypes[static_cast<size_t>(t)].carClass < player.carClass)
                AddAllPaints(out, t, carTypes[static_cast<size_t>(t)]);
        }
        break;
    default:
        break;
    }
    return out;
}

} // namespace

std::vector<qxCarChoice> AiCandidates(int32_t rule, int32_t playerType, int32_t playerColour,
                                      const std::vector<qxAiCarType>& carTypes)
{
    // Each rule with the rules it falls back to, in order; a rule outside 0..4 is taken as 0. The lower class falls
    // back as the higher one does: to the player's class, then to the player's type.
    std::vector<int32_t> chain;
    switch (rule)
    {
    case 1:
        chain = {1};
        break;
    case 2:
        chain = {2, 0, 3};
        break;
    case 3:
        chain = {3, 2, 0};
        break;
    case 4:
        chain = {4, 2, 0};
        break;
    default:
        chain = {0, 2, 3};
        break;
    }
    for (const int32_t r : chain)
    {
        std::vector<qxCarChoice> out = CandidatesOfRule(r, playerType, playerColour, carTypes);
        if (!out.empty())
            return out;
    }
    // Nothing fits: any car type, each in every paint (a type without paint jobs in its plain colour).
    std::vector<qxCarChoice> out;
    for (size_t t = 0; t < carTypes.size(); ++t)
    {
        qxAiCarType any = carTypes[t];
        any.paintJobs = std::max(any.paintJobs, 1);
        AddAllPaints(out, static_cast<int32_t>(t), any);
    }
    return out;
}

std::vector<qxCarChoice> DrawAiCars(const std::vector<qxCarChoice>& candidates, int32_t count,
                                    const std::function<int32_t()>& random)
{
    std::vector<qxCarChoice> drawn;
    if (candidates.empty())
        return drawn;
    std::vector<qxCarChoice> pool;
    for (int32_t k = 0; k < count; ++k)
    {
        if (pool.empty())
            pool = candidates;
        const int32_t draw = random ? std::max(random(), 0) : 0;
        const size_t at = static_cast<size_t>(draw) % pool.size();
        drawn.push_back(pool[at]);
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return drawn;
}

std::vector<qxCarChoice> ForceAiCars(std::vector<qxCarChoice> drawn, const std::array<qxForcedCarChoice, 4>& forced,
                                     const std::function<int32_t(int32_t)>& typeOfHash)
{
    for (size_t k = 0; k < drawn.size() && k + 1 < forced.size(); ++k)
    {
        const qxForcedCarChoice& car = forced[k + 1];
        const int32_t type = car.hash != 0 && typeOfHash ? typeOfHash(car.hash) : -1;
        if (type >= 0)
            drawn[k] = {type, car.colour};
    }
    return drawn;
}
