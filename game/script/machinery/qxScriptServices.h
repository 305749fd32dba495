// What the script objects use of the program around them, handed to every object the class registry makes:
// the network role of this machine with the relay to the peers, the profile's record of played scripts, the
// stage the actions act on (the scene, the city and what they ask of the session), and the registry itself. The
// program makes one and keeps it for as long as script objects live; tests make their own with fakes.
#pragma once

#include "base/qxString.h"
#include "script/machinery/qxCreationLimits.h"
#include "script/machinery/qxFiringChain.h"
#include "script/machinery/qxScriptClassRegistry.h"
#include "vehicles/qxPickupProfile.h"
#include "vehicles/qxScriptNetwork.h"

#include <cstdint>
#include <vector>

class qxAudioDevice;
class qxCareerBook;
class qxCarRock;
class qxCarTypeTable;
class qxCarWeaponPools;
class qxEngine;
class qxEntityManager;
class qxRaceBook;
class qxScriptFrontEnd;
class qxScriptMakers;
class qxScriptSession;
class qxWorld;
class qxWorldPedWeapons;
struct qxWorldGlobals;
template <typename T> class qxEntityPool;

// What linked scripts tell the profile, besides what the pickups add to it (the front end implements it).
class qxScriptProfile : public qxPickupProfile
{
  public:
    virtual ~qxScriptProfile() = default;

    // A linked script whose start trigger allows it was started: the profile notes the path and saves.
    virtual void SavePlayedScript(const qxString& path) = 0;
    // The player's sound-effects volume setting (0..1), which the game's effects group is set from; the
    // screen images duck the group below it and bring it back to it.
    virtual float GetEffectsVolume() const = 0;
};

// What the actions act on, filled by the game session (qxGameWorld::GetScriptStage); all null (a document of
// the editor run alone): the actions act on nothing.
struct qxScriptStage
{
    // The sprite batch, the languages, the input device and the frame step.
    qxEngine* engine = nullptr;
    // The game's scene the actions make and find their entities in.
    qxEntityManager* scene = nullptr;
    // The city.
    qxWorld* city = nullptr;
    qxWorldGlobals* globals = nullptr;
    // The pools the given weapons and rocks come from, and what armed pedestrians shoot with.
    qxCarWeaponPools* carWeapons = nullptr;
    qxEntityPool<qxCarRock>* carRocks = nullptr;
    qxWorldPedWeapons* pedWeapons = nullptr;
    qxScriptSession* session = nullptr;
    qxScriptFrontEnd* frontEnd = nullptr;
    qxScriptMakers* makers = nullptr;
    // How many cars and people on foot may live in the scene at once; null: no limit.
    qxCreationLimits* limits = nullptr;
};

// A script read whole into a scene, and the handles its objects took there.
struct qxScriptOrigin
{
    const qxEntityManager* scene = nullptr;
    int32_t first = 0;
    int32_t end = 0;
    qxString path;
};

struct qxScriptServices
{
    // Null: the machine plays alone.
    qxScriptNetwork* network = nullptr;
    // Null: nothing is noted.
    qxScriptProfile* profile = nullptr;
    // Null: races keep no records and show no high-score screen.
    qxRaceBook* races = nullptr;
    // Null: a mission's end books no reward and does not leave the game.
    qxCareerBook* career = nullptr;
    // The program's audio device; null: the scripts play no sound and leave the volume groups alone.
    qxAudioDevice* audio = nullptr;
    // The program's car types; null: no car type is found.
    qxCarTypeTable* carTypes = nullptr;
    qxScriptStage stage;
    qxScriptClassRegistry registry;
    // The scripts whose roots are starting right now, outermost first (qxScriptStarting keeps it): a start chain
    // that links one of them again would start it inside its own start without end.
    std::vector<qxString> startingScripts;
    // The objects passing messages on to their targets now, one inside the other.
    qxFiringChain firing;
    // The scripts read since the mission was loaded, oldest first: which file an object came from, for the lines
    // that name one.
    std::vector<qxScriptOrigin> origins;
};

// The path of the script whose read gave the scene's object that handle; "the mission" when no read noted gave it
// (an object made by the editor or a test).
qxString ScriptOfObject(const qxScriptServices& services, const qxEntityManager* scene, int32_t handle);

// The profile's sound-effects volume setting; full volume without a profile.
float GetEffectsSetting(const qxScriptServices* services);
// The audio device of the services; null for none.
inline qxAudioDevice* GetScriptAudio(const qxScriptServices* services)
{
    return services != nullptr ? services->audio : nullptr;
}

// The car types of the services; null for none.
inline qxCarTypeTable* GetScriptCarTypes(const qxScriptServices* services)
{
    return services != nullptr ? services->carTypes : nullptr;
}

// The stage of the services; null for none (no scene).
inline const qxScriptStage* GetScriptStage(const qxScriptServices* services)
{
    return services != nullptr && services->stage.scene != nullptr ? &services->stage : nullptr;
}

// Whether the stage may take one more of the kind (see qxCreationLimits, which says when it may not); a stage
// without limits always may.
bool MayCreate(const qxScriptStage& stage, qxCreationLimits::Kind kind, const char* maker,
               qxCreationLimits::Asker asker = qxCreationLimits::Asker::Mission, qxRepeatCount* repeats = nullptr);

// The network role of the services; null for none.
inline qxScriptNetwork* GetScriptNetwork(const qxScriptServices* services)
{
    return services != nullptr ? services->network : nullptr;
}
