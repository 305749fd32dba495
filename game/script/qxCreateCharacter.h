// qxCreateCharacter: puts a character on foot, built from a character folder, into the world.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "script/qxTrigger.h"

#include <cstdint>

class qxCreateCharacter : public qxTrigger
{
    QX_DECLARE_CLASS(qxCreateCharacter)

  public:
    explicit qxCreateCharacter(qxScriptServices* services = nullptr) : qxTrigger(services) {}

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
};
