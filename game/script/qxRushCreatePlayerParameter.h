// qxRushCreatePlayerParameter: one player of a Rush as the front end chose it (driver name, car, paint, who
// drives), handed to the mission's qxRushCreatePlayer slot of the same name ("Player %d", counting from 1).
//
// Game code makes them, never a script, before the mission is loaded:
//     qxGameWorld& world = ...;
//     qxRushCreatePlayerParameter::ClearSession(world);            // the previous game's players go
//     qxRushCreatePlayerParameter* p = qxRushCreatePlayerParameter::AddToSession(world, u"Player 1");
//     p->driverName = ...; p->carType = ...; p->colour = ...; p->aiControlled = ...; ...
// AddToSession registers the object in the game world's scene (qxEntityManager::AddObject) and appends its
// handle to the game world's player-record list (qxGameWorld::GetPlayerRecords), the one list that
// qxScriptParameter and the Rush slots read. From then on the scene owns it: qxGameWorld::EndGame or the next
// ClearSession destroys it. Nothing is saved.
#pragma once

#include "base/qxString.h"
#include "script/qxScriptParameterImplBase.h"

#include <cstdint>
#include <vector>

class qxGameWorld;

class qxRushCreatePlayerParameter : public qxScriptParameterImplBase
{
    QX_DECLARE_CLASS(qxRushCreatePlayerParameter)

  public:
    qxRushCreatePlayerParameter() = default;

    // A new parameter of that name in the world's scene, its handle appended to the player-record list; null
    // (and nothing listed) when the scene refused it.
    static qxRushCreatePlayerParameter* AddToSession(qxGameWorld& world, const qxString& name);
    // Destroys every object the player-record list names and empties the list (the front end, on entry).
    static void ClearSession(qxGameWorld& world);

    // ApplyCar(targets, true).
    void Apply(const std::vector<int32_t>& targets) override;
    // Every qxCreateCar of the list gets lights and spotlight on and the two runtime car flags (automatic
    // gearbox = carFlag, no-lock = aiControlled); with the car, also carType and colour. Then the list is
    // fired with this parameter as the sender (nothing fires on a network client).
    void ApplyCar(const std::vector<int32_t>& targets, bool withCar);

    // The name shown for the player: the profile's player name, the lobby entry's name or "AI %d".
    qxString driverName;
    // The car type's name.
    qxString carType;
    // The paint job.
    int32_t colour = 0;
    // Handed to the create-car action's automatic-gearbox flag.
    uint8_t carFlag = 1;
    // 1: a computer racer takes the slot.
    uint8_t aiControlled = 0;
    // 1: the car is driven on this machine (human or computer); 0: a remote player of a network game.
    uint8_t localPlayer = 1;
    // The client id of the machine that made the parameter, handed to the car.
    int32_t ownerId = 0;

  private:
    // The world whose session holds the parameter, whose network role the firing follows; null for a
    // parameter made outside a session (it then fires as a machine playing alone).
    qxGameWorld* m_world = nullptr;
};
