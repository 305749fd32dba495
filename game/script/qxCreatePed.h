// qxCreatePed: places an armed scripted pedestrian of a named type at a pose, with its behaviour mode,
// animation, health and target.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "script/qxTrigger.h"

#include <cstdint>

class qxCreatePed : public qxTrigger
{
    QX_DECLARE_CLASS(qxCreatePed)

  public:
    explicit qxCreatePed(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // The pedestrian type
    qxString pedType;
    qxVector3 position;
    qxQuaternion rotation;
    // Behaviour mode (0 idle ... 10 terrorist)
    int32_t mode = 0;
    // An animation file in the type's folder
    qxString animationName;
    float health = 25.0f;
    float maxHealth = 25.0f;
    // A trigger whose last reported entity becomes the pedestrian's target
    int32_t targetTrigger = 0;
    // The pedestrian's target priority
    float priority = 0.35f;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
