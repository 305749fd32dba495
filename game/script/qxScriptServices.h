// What the script objects use of the program around them, handed to every object the class registry makes:
// the network role of this machine with the relay to the peers, the profile's record of played scripts, the
// game world root the actions act on, and the registry itself. The program makes one and keeps it for as long
// as script objects live; tests make their own with fakes.
#pragma once

#include "base/qxString.h"
#include "script/qxScriptClassRegistry.h"
#include "vehicles/qxPickupProfile.h"
#include "vehicles/qxScriptNetwork.h"

#include <cstdint>
#include <vector>

class qxAudioDevice;
class qxCareerBook;
class qxCarTypeTable;
class qxGameWorld;
class qxRaceBook;

// The role read from the game world root at each question, so that it follows the session as it starts and
// ends. No world (the "-ME" editor run) plays alone.
class qxGameWorldNetwork : public qxScriptNetwork
{
  public:
    explicit qxGameWorldNetwork(qxGameWorld* world) : m_world(world) {}

    bool HasServerRouter() const override;
    bool HasClientRouter() const override;
    void SendToPeers(int32_t handle, int32_t messageId, const void* payload, int32_t size) override;
    void SendUnreliable(int32_t handle, int32_t messageId, const void* payload, int32_t size,
                        int32_t clientId) override;

  private:
    qxGameWorld* const m_world;
};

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
    // The game world root the actions make and find their entities in; null (a document of the editor run alone):
    // the actions act on nothing.
    qxGameWorld* world = nullptr;
    qxScriptClassRegistry registry;
    // The scripts whose roots are starting right now, outermost first (qxScriptStarting keeps it): a start chain
    // that links one of them again would start it inside its own start without end.
    std::vector<qxString> startingScripts;
};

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

// The game world root of the services; null for none.
inline qxGameWorld* GetScriptWorld(const qxScriptServices* services)
{
    return services != nullptr ? services->world : nullptr;
}

// The network role of the services; null for none.
inline qxScriptNetwork* GetScriptNetwork(const qxScriptServices* services)
{
    return services != nullptr ? services->network : nullptr;
}
