// qxCreateCharacter: puts a character on foot, built from a character folder, into the world.
// Fired (enabled or not), it builds one character in the game world's scene, gives it its weapon and health,
// places it when asked to and fires its targets; asked, it reports the characters it made that still exist.
//
// Characters are a single-player matter: the action is not replicated. Nothing of a character on foot crosses
// the network (no creation, no state), so a network game's characters would exist on the machine that fired
// the action only; a network client therefore makes none, and mission objects that act on characters in a
// network game find them on the host alone.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <vector>

struct qxGetTriggerTarget;

class qxCreateCharacter : public qxTrigger
{
    QX_DECLARE_CLASS(qxCreateCharacter)
    QX_DECLARE_MESSAGE_MAP(qxCreateCharacter, qxTrigger)

  public:
    explicit qxCreateCharacter(qxScriptServices* services = nullptr);
    // Destroys the characters it made that still exist, then itself.
    void OnDestroy() override;

    // Handles of the characters made, in order; not saved.
    std::vector<int32_t> createdCharacters;

    // The folder "Player\\%s" the character is built from
    qxString characterName;
    // 0 none, 1 sniper rifle, 2 grenade rifle
    int32_t weaponType = 0;
    float health = 150.0f;
    float maxHealth = 150.0f;
    qxVector3 position;
    qxQuaternion rotation;
    // Place the character at position and rotation
    uint8_t spawnAtPose = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger();
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&);
};
