// qxCreatePed: places an armed scripted pedestrian of a named type at a pose, with its behaviour mode,
// animation, health and target.
// Fired, it takes a fresh handle, makes the pedestrian under it and, when hosting, has every peer's copy of the
// action make the same pedestrian under the same handle (qxCreatePedMessage); asked, it reports the
// pedestrians it made that still exist. In the mission editor it draws its type at its pose.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxAnimation;
class qxEntityManager;
struct qxCreatePedMessage;
struct qxGetTriggerTarget;
struct qxScriptStage;
struct qxTriggerOrientation;
struct qxTriggerRender;
class qxPedType;

// The animation file "Pedestrians\<type>\<name>", loaded for a pedestrian action. Null for an empty name, and
// (with a log line) for a name that would leave the type's folder: the name comes from a mission file.
std::shared_ptr<const qxAnimation> LoadPedAnimation(const qxString& typeName, const qxString& animationName);
// The scene the scripted pedestrians live in: the game world's, where they place themselves; without a game
// world the action's own.
qxEntityManager* PedScene(const qxScriptStage* stage, qxEntityManager* own);
// The last entity the trigger reports through qxGetTriggerTarget, asked afresh; 0 when it reports nothing.
int32_t LastReportedEntity(qxEntityManager& manager, int32_t trigger);

class qxCreatePed : public qxTrigger
{
    QX_DECLARE_CLASS(qxCreatePed)
    QX_DECLARE_MESSAGE_MAP(qxCreatePed, qxTrigger)

  public:
    explicit qxCreatePed(qxScriptServices* services = nullptr);
    ~qxCreatePed() override;

    // Destroys the pedestrians it made that still exist, then itself.
    void OnDestroy() override;

    // Handles of the pedestrians made, in order; not saved.
    std::vector<int32_t> createdPeds;
    // Loaded on the first pedestrian made and kept; every pedestrian given it holds it too.
    std::shared_ptr<const qxAnimation> animation;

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

  private:
    void OnTrigger(const qxTriggerMessage* trigger, const qxMessageContext&);
    void OnCreateMessage(const qxCreatePedMessage& message, const qxMessageContext&);
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&);
    void OnOrientation(qxTriggerOrientation& pose, const qxMessageContext&);
    void OnRender(const qxTriggerRender& render, const qxMessageContext&);
    // The pedestrian under the handle in the game world's scene; nothing for a handle that is not the host's
    // kind (0 or below) or that something holds already.
    void CreatePed(int32_t handle);

    // The type drawn in the editor, looked up again only when the name or the table changes, so that an
    // unknown name is logged once rather than at every frame.
    qxPedType* m_previewType = nullptr;
    qxString m_previewName;
};
