// qxVolumeTrigger: a sphere in the world, optionally carried by entities, that watches entities and reports
// them entering and leaving to its enter and leave targets. Triggered, it makes one entity detector per place
// (one at its position, or one on each entity it is attached to); the detectors do the watching and report
// back to it, and it stands for them when asked for its targets.
//
// It is laid out like a trigger (node rectangle, enabled flag, tested when triggered) but is not one: it has no
// target list, no enable or disable, and its message table has no fallback to qxTrigger's. Its saved form is
// its own, with the node rectangle in the middle and no qxTrigger part. The mission editor sees it as the
// world's unit sphere scaled to its radius, at its position or around each carrier.
#pragma once

#include "base/qxVector3.h"
#include "script/machinery/qxScriptObject.h"

#include <cstdint>
#include <vector>

struct qxGetTriggerTarget;
struct qxTriggerMessage;
struct qxTriggerOrientation;
struct qxTriggerRender;
struct qxVolumeReport;

class qxVolumeTrigger : public qxScriptObject
{
    QX_DECLARE_CLASS(qxVolumeTrigger)
    QX_DECLARE_MESSAGE_MAP(qxVolumeTrigger, qxScriptObject)

  public:
    explicit qxVolumeTrigger(qxScriptServices* services = nullptr);

    // While enabled: collects the subjects (what watched reports, or the sender) and adds the detectors. Not
    // mirrored: the machine that runs the graph watches. Every trigger adds detectors; earlier ones keep
    // running.
    virtual void Trigger(int32_t sender);

    // Not saved: the detectors this volume made.
    std::vector<int32_t> detectors;
    // Kept for the editor (sphere, box, plane); the game always uses a sphere.
    int32_t volumeType = 0;
    // The sphere's centre; in the anchor's frame when attached.
    qxVector3 position;
    // World units; a file's negative or non-finite radius is read as 0.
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
    // The detector on the anchor (0: none) watching the subjects, added to this volume's scene.
    void AddDetector(int32_t anchor, const std::vector<int32_t>& subjects);

    void OnDestroy(const qxMessageContext&);
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&);
    void OnTriggerPose(qxTriggerOrientation& pose, const qxMessageContext&);
    void OnRender(const qxTriggerRender& render, const qxMessageContext&);
    void OnEnter(qxVolumeReport& report, const qxMessageContext&);
    void OnLeave(qxVolumeReport& report, const qxMessageContext&);
};
