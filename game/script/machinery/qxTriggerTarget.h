// qxTriggerTarget: a placed pose that other actions use as their place (where to make a car, where to send
// one), optionally riding along with an anchor entity. It passes triggers on and reports itself as its target.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxVector3.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>

struct qxGetTriggerTarget;
struct qxOrientation;
struct qxTargetMessage;
struct qxTriggerOrientation;

class qxTriggerTarget : public qxTrigger
{
    QX_DECLARE_CLASS(qxTriggerTarget)
    QX_DECLARE_MESSAGE_MAP(qxTriggerTarget, qxTrigger)

  public:
    explicit qxTriggerTarget(qxScriptServices* services = nullptr);

    // The pose in the world: the own pose, or taken in the anchor's frame when the anchor answers where it is
    // (position = anchor position + own position rotated by the anchor; rotation = own then the anchor's).
    qxOrientation GetWorldPose() const;
    // The own pose in the frame of an anchor pose.
    static void Anchor(const qxVector3& anchorPosition, const qxQuaternion& anchorRotation, const qxVector3& position,
                       const qxQuaternion& rotation, qxVector3& worldPosition, qxQuaternion& worldRotation);

    qxVector3 position;
    qxQuaternion rotation;
    // An object whose pose carries this one; 0 for none
    int32_t anchorTrigger = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&);
    void OnTriggerPose(qxTriggerOrientation& pose, const qxMessageContext&);
    void OnRender();
    void OnOrientation(qxOrientation& pose, const qxMessageContext&);
    void OnTargetMessage(qxTargetMessage& target, const qxMessageContext&);
};
