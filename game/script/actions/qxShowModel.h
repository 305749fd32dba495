// qxShowModel: shows a model (an arrow by default) at a placed pose, or carried by the entities its subject
// triggers report (a dead carrier shows none). The local pose is taken in the carrier's frame. It also draws
// itself in the mission editor's view, carried by the subjects' own placed poses.
#pragma once

#include "base/qxMatrix.h"
#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class qxMeshInstance;
struct qxRenderPayload;
struct qxTriggerOrientation;
struct qxTriggerRender;

class qxShowModel : public qxTrigger
{
    QX_DECLARE_CLASS(qxShowModel)
    QX_DECLARE_MESSAGE_MAP(qxShowModel, qxTrigger)

  public:
    explicit qxShowModel(qxScriptServices* services = nullptr);
    ~qxShowModel() override;

    // While enabled: mirrors, makes a new instance of the model and fires the targets with the sender.
    virtual void Trigger(int32_t sender);
    // The model disappears.
    virtual void Reset();
    void OnDestroy() override;

    // The local pose as a matrix: the rotation with the position as its translation row.
    qxMatrix LocalMatrix() const { return qxMatrix(rotation, position); }
    // The world matrices of the game's copies, in subject order: the local pose alone without subjects; per
    // subject that reports an entity, the local pose in the entity's frame (identity for an entity that
    // says nothing of itself); none for a subject that reports nothing or whose entity is dead.
    std::vector<qxMatrix> GameMatrices() const;
    qxMeshInstance* GetModel() const { return m_model.get(); }

    qxString modelName = u"Models\\Arrow.QXM";
    // Edited and kept; the game does not use it
    uint8_t collision = 0;
    // Triggers whose last reported entity carries a copy of the model
    std::vector<int32_t> subjectTriggers;
    // The local pose
    qxVector3 position;
    qxQuaternion rotation;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnReset();
    void OnRender(const qxRenderPayload& render, const qxMessageContext&);
    void OnEditorRender(const qxTriggerRender& render, const qxMessageContext&);
    void OnOrientation(qxTriggerOrientation& pose, const qxMessageContext&);
    // A new instance of the model, parented to the world's shader parameters; none when it would show one more
    // model than the game allows.
    void MakeModel();
    // The model disappears, and no longer counts.
    void DropModel();

    std::unique_ptr<qxMeshInstance> m_model;
};
