// qxRushCreatePlayerParameter: one player of a Rush as the front end chose it (driver name, car, paint, who
// drives), handed to the mission's qxRushCreatePlayer slot of the same name ("Player %d", counting from 1).
//
// Game code makes them, never a script, before the mission is loaded:
//     const qxScriptStage stage = world.GetScriptStage();
//     qxRushCreatePlayerParameter::ClearSession(stage);            // the previous game's players go
//     qxRushCreatePlayerParameter* p = qxRushCreatePlayerParameter::AddToSession(stage, network, u"Player 1");
//     p->driverName = ...; p->carType = ...; p->colour = ...; p->aiControlled = ...; ...
// AddToSession registers the object in the stage's scene (qxEntityManager::AddObject) and appends its
// handle to the session's player-record list (qxScriptSession::GetPlayerRecords), the one list that
// qxScriptParameter and the Rush slots read. From then on the scene owns it: qxGameWorld::EndGame or the next
// ClearSession destroys it. Nothing is saved.
#pragma once

#include "base/qxString.h"
#include "script/machinery/qxScriptParameterImplBase.h"

#include <cstdint>
#include <vector>

class qxScriptNetwork;
struct qxScriptStage;

class qxRushCreatePlayerParameter : public qxScriptParameterImplBase
{
    QX_DECLARE_CLASS(qxRushCreatePlayerParameter)

  public:
    qxRushCreatePlayerParameter() = default;

    // A new parameter of that name in the stage's scene, its handle appended to the player-record list; null
    // (and nothing listed) when the scene refused it. Its firing follows the network role given (the session's).
    static qxRushCreatePlayerParameter* AddToSession(const qxScriptStage& stage, qxScriptNetwork* network,
                                                     const qxString& name);
    // Destroys every object the player-record list names and empties the list (the front end, on entry).
    static void ClearSession(const qxScriptStage& stage);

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
    // The network role of the session that holds the parameter, which the firing follows; null for a
    // parameter made outside a session (it then fires as a machine playing alone).
    qxScriptNetwork* m_network = nullptr;
};
