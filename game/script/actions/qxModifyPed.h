// qxModifyPed: changes the mode, animation, health and target of scripted pedestrians other triggers report.
// Fired, it changes every live scripted pedestrian its pedestrian triggers (or, without any, its sender)
// report, notes them and fires its targets. On the host it first has the peers' copies do the same to their
// copies of those pedestrians, so that every machine sees the change.
#pragma once

#include "base/qxString.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class qxAnimation;
class qxEntityManager;
struct qxGetTriggerTarget;

class qxModifyPed : public qxTrigger
{
    QX_DECLARE_CLASS(qxModifyPed)
    QX_DECLARE_MESSAGE_MAP(qxModifyPed, qxTrigger)

  public:
    explicit qxModifyPed(qxScriptServices* services = nullptr);
    ~qxModifyPed() override;

    // The pedestrians changed, in order, repeats kept; not saved.
    std::vector<int32_t> modifiedPeds;

    uint8_t setMode = 0;
    int32_t mode = 0;
    uint8_t setAnimation = 0;
    qxString animationName;
    uint8_t setHealth = 0;
    float health = 25.0f;
    uint8_t setMaxHealth = 0;
    float maxHealth = 25.0f;
    int32_t targetTrigger = 0;
    // Triggers asked for the pedestrians to change
    std::vector<int32_t> pedTriggers;
    uint8_t setPriority = 0;
    float priority = 0.35f;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&);
    // Every entity of the pedestrians' scene the triggers report, each trigger asked with a list of its own (a
    // pedestrian action replaces the list it is given), in order, repeats kept.
    static std::vector<int32_t> Collect(qxEntityManager& triggers, qxEntityManager& peds,
                                        const std::vector<int32_t>& asked);
    // The animation file of the type's folder, loaded once per type: a file is posed on the skeleton of the
    // type it was made for.
    std::shared_ptr<const qxAnimation> AnimationFor(const qxString& typeName);

    std::vector<std::pair<qxString, std::shared_ptr<const qxAnimation>>> m_animations;
};
