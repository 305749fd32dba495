// qxShowModel: its saved fields, in file order, ahead of the qxTrigger part; the model's instance and where its
// copies are drawn.
#include "script/actions/qxShowModel.h"
#include "script/machinery/qxScriptServices.h"

#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxTargetMessage.h"
#include "render/qxMeshInstance.h"
#include "script/machinery/qxCreationLimits.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "world/qxWorld.h"

// Holds at most one mesh instance and draws it once per matrix, so several carriers share the same
// model. A trigger, or the first editor draw, builds the instance; a reset or destruction drops it
// and tells the creation limits. Game drawing asks GameMatrices for fresh poses on each matching
// render message, so copies follow moving entities, while editor drawing queries the subjects'
// placed poses instead.
void qxShowModel::Transfer(qxDumpFields& fields)
{
    fields.String(modelName);
    fields.Byte(collision);
    fields.RefListSince(subjectTriggers, 16);
    fields.Vector3(position);
    fields.Quaternion(rotation);
    qxTrigger::Transfer(fields);
}

qxShowModel::qxShowModel(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
    QX_REGISTER_MESSAGE(qxTriggerReset::kMessageId, OnReset);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    QX_ON_MESSAGE(OnEditorRender);
    QX_ON_MESSAGE(OnOrientation);
}

// Defined here because the header only forward-declares qxMeshInstance, and unique_ptr needs the
// complete type to delete it.
qxShowModel::~qxShowModel() = default;

void qxShowModel::MakeModel()
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    // An action that shows its model already shows it anew; one more past the limit shows none.
    if (stage == nullptr ||
        (m_model == nullptr && !MayCreate(*stage, qxCreationLimits::Kind::Model, "qxShowModel",
                                          qxCreationLimits::Asker::Mission, &RepeatsOf(qxCreationLimits::kRepeatsKey))))
        return;
    // The old instance goes before the new one is built, so the two never coexist.
    m_model.reset();
    m_model = std::make_unique<qxMeshInstance>(&stage->city->GetDevice(), modelName, u"");
    m_model->SetParent(stage->city);
    if (stage->limits != nullptr)
        stage->limits->NoteShown(this, true);
}

void qxShowModel::DropModel()
{
    // Also runs with nothing shown, and twice when a reset precedes destruction, so
    // NoteShown(false) can come without an earlier true.
    m_model.reset();
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage != nullptr && stage->limits != nullptr)
        stage->limits->NoteShown(this, false);
}

void qxShowModel::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    Mirror(sender);
    // A refused model does not stop the chain: the targets still fire.
    MakeModel();
    FireFrom(sender);
}

void qxShowModel::Reset()
{
    DropModel();
}

void qxShowModel::OnDestroy()
{
    // The destructor alone would free the mesh but leave it counted in the limits.
    DropModel();
    qxTrigger::OnDestroy();
}

std::vector<qxMatrix> qxShowModel::GameMatrices() const
{
    const qxMatrix local = LocalMatrix();
    if (subjectTriggers.empty())
        return {local};
    std::vector<qxMatrix> matrices;
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr)
        return matrices;
    for (size_t i = 0; i < subjectTriggers.size(); ++i)
    {
        qxGetTriggerTarget reported;
        manager->SendGetTriggerTarget(subjectTriggers[i], &reported, 0);
        if (reported.handles.empty())
            continue;
        const int32_t entity = reported.handles.back();
        qxTargetMessage target;
        qxOrientation where;
        // Asked first because this answer carries health; the plain orientation is the fallback.
        if (SendTargetMessage(manager, entity, target, 0) != 0)
        {
            // Health 0 of 100 is dead and skipped; 0 of 0 means no health is kept, so the copy is
            // drawn.
            if (target.health == 0.0f && target.maxHealth != 0.0f)
                continue;
            // Local comes first: offset (0, 2, 0) on an unrotated carrier at (10, 0, 5) lands at
            // (10, 2, 5).
            matrices.push_back(local * qxMatrix(target.orientation, target.position));
        }
        else if (manager->SendOrientation(entity, &where, 0) != 0)
        {
            matrices.push_back(local * qxMatrix(where.rotation, where.position));
        }
        else
        {
            // The local pose is dropped too, so this copy stands at the world origin.
            matrices.push_back(qxMatrix());
        }
    }
    return matrices;
}

void qxShowModel::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    // Tested before GameMatrices, which sends messages for every subject.
    if (m_model == nullptr || (m_model->GetPassMask(0) & render.passMask) == 0)
        return;
    for (const qxMatrix& matrix : GameMatrices())
        m_model->Render(matrix, render.pass, 0);
}

void qxShowModel::OnEditorRender(const qxTriggerRender& render, const qxMessageContext&)
{
    // No trigger is needed in the editor. A living instance is kept, so a changed modelName shows
    // only after a reset or trigger.
    if (m_model == nullptr)
        MakeModel();
    if (m_model == nullptr)
        return;
    const qxMatrix local = LocalMatrix();
    if (subjectTriggers.empty())
    {
        m_model->Render(local, render.pass, 0);
        return;
    }
    qxEntityManager* const manager = GetManager();
    for (size_t i = 0; manager != nullptr && i < subjectTriggers.size(); ++i)
    {
        qxMessageReceiver* const subject = manager->FindObjectByHandle(subjectTriggers[i]);
        qxTriggerOrientation pose;
        // A subject that does not answer is skipped here, unlike the identity copy in the game.
        if (subject != nullptr &&
            subject->Handle(qxTriggerOrientation::kMessageId, &pose, static_cast<int32_t>(sizeof pose), 0) != 0)
            m_model->Render(local * qxMatrix(pose.rotation, pose.position), render.pass, 0);
    }
}

void qxShowModel::OnOrientation(qxTriggerOrientation& pose, const qxMessageContext&)
{
    // Answers the query OnEditorRender sends, so one qxShowModel can carry another; its own
    // subjects are not applied.
    pose.position = position;
    pose.rotation = rotation;
}

void qxShowModel::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}

void qxShowModel::OnReset()
{
    Reset();
}
