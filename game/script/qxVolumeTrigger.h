// qxVolumeTrigger: a sphere in the world, optionally carried by entities, that watches entities and reports
// them entering and leaving to its enter and leave targets.
//
// It is laid out like a trigger (node rectangle, enabled flag, tested when triggered) but is not one: it has no target
// list, no enable or disable, and its message table has no fallback to qxTrigger's. Its saved form is its own, with the
// node rectangle in the middle and no qxTrigger part. The object holds, saves and loads its settings; it does not act
// in the game yet.
#pragma once

#include "base/qxVector3.h"
#include "script/qxScriptObject.h"

#include <cstdint>
#include <vector>

class qxVolumeTrigger : public qxScriptObject
{
    QX_DECLARE_CLASS(qxVolumeTrigger)
    QX_DECLARE_MESSAGE_MAP(qxVolumeTrigger, qxScriptObject)

  public:
    explicit qxVolumeTrigger(qxScriptServices* services = nullptr);

    // Not saved: the detectors this volume made.
    std::vector<int32_t> detectors;
    // Kept for the editor (sphere, box, plane); the game always uses a sphere.
    int32_t volumeType = 0;
    // The sphere's centre; in the anchor's frame when attached.
    qxVector3 position;
    float radius = 10.0f;
    // A detector whose anchor is gone destroys itself (1) or stays where it is (0).
    uint8_t autoDestroy = 1;
    // Triggers whose reported entities each carry a sphere; none: one sphere at position.
    std::vector<int32_t> anchorTriggers;
    // Triggers whose reported entities are watched; none: what the sender reports.
    std::vector<int32_t> watchedTriggers;
    std::vector<int32_t> enterTargets;
    std::vector<int32_t> leaveTargets;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnDestroy(void* payload, int32_t size, int32_t extra);
};
