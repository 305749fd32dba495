// qxCreateHumanDriver: gives the local player the car and the character that other triggers created. Fired,
// it makes a new player with that car and character, a human driver bound to it and to the game's camera, and
// makes that player the session's local player; it answers qxGetTriggerTarget with the local player.
//
// A reset ends the driver the last firing made (it lets go of the car and the character first); the player
// stays, as the session's local player. A further firing ends that driver too and takes the same player again
// with the new car and character: a new player at each firing would leave the old ones behind as listeners of
// their bodies for the rest of the mission.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxCar;
class qxCharacter;
class qxEntityManager;
class qxPlayer;
struct qxGetTriggerTarget;
struct qxScriptStage;

class qxCreateHumanDriver : public qxTrigger
{
    QX_DECLARE_CLASS(qxCreateHumanDriver)
    QX_DECLARE_MESSAGE_MAP(qxCreateHumanDriver, qxTrigger)

  public:
    explicit qxCreateHumanDriver(qxScriptServices* services = nullptr);

    // Triggers asked for the car and the character
    std::vector<int32_t> sourceTriggers;
    // The driver made last; not saved.
    int32_t humanDriver = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnReset();
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&);
    // Ends the driver the last firing made, after it let go of its car and character.
    void RetireDriver();
    // The player takes the car and the character and becomes this machine's local player, with a new human
    // driver.
    void TakeLocalPlayer(qxEntityManager& scene, const qxScriptStage& stage, qxPlayer& player, qxCar* car,
                         qxCharacter* character);

    // The player the firings drive; not saved.
    int32_t m_player = 0;
};
