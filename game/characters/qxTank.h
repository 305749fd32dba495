// qxTank: the boss entity the boss-spawning action makes for the kind "Tank". It takes part in the frame
// messages and does nothing: no model, no physics, no behaviour; a game reset ends it. It answers no damage,
// target or orientation question, so weapons and AI drivers never take it for a target.
#pragma once

#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

class qxCarType;

class qxTank : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxTank)
    QX_DECLARE_MESSAGE_MAP(qxTank, qxMessageReceiver)

  public:
    // The car type the spawner passes (null when its lookup missed) is neither kept nor read.
    explicit qxTank(const qxCarType* type);

  private:
    void OnSceneAdd() {}
    void OnSceneDel() {}
    void OnUpdate() {}
    void OnVisTest() {}
    void OnRender() {}
    void OnGameReset() { Destroy(); }
};
