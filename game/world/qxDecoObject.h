// qxDecoObject: a model that glides along the deco path graph, turning smoothly towards its next node and
// easing its speed towards each node's target speed; at a node with no way on it starts its path again.
#pragma once

#include "base/qxMath.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "render/qxMeshInstance.h"
#include "world/qxNavigationGraph.h"

#include <cstdint>
#include <memory>
#include <vector>

struct qxRenderPayload;
struct qxStepPayload;
struct qxVisTestPayload;

class qxDecoObject : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxDecoObject)
    QX_DECLARE_MESSAGE_MAP(qxDecoObject, qxMessageReceiver)

  public:
    // Slerp fraction per second of the turn towards the next node.
    static constexpr float kTurnRate = 5.0f;
    // Fraction per second of the gap to the node's target speed closed by the speed.
    static constexpr float kSpeedRate = 2.5f;

    // The path's indices are into `graph`, which must outlive the object.
    explicit qxDecoObject(qxDecoGraph* graph = nullptr);

    void SetGraph(qxDecoGraph* graph) { m_graph = graph; }
    // Whether the path runs over at least two nodes of the graph: only then can the object move.
    bool HasValidPath() const;
    // Speed 0, at the path's first node, facing its second.
    void Reset();
    // One step of h seconds.
    void Step(float h);
    // The model's placement: turned half round first (models face -z), then the orientation, at the position.
    qxMatrix GetTransform() const;

    qxDecoNode* GetTarget() const { return m_target; }

    qxVector3 position;
    qxQuaternion orientation{0.0f, 0.0f, 0.0f, 1.0f};
    float speed = 0.0f;
    std::unique_ptr<qxMeshInstance> mesh;
    std::vector<int32_t> path;

  private:
    void OnGameReset();
    void OnSceneAdd();
    void OnSceneDel();
    void OnUpdate(const qxStepPayload& step, const qxMessageContext& context);
    void OnVisTest(qxVisTestPayload& test, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    qxQuaternion LookAtTarget() const;

    qxDecoGraph* m_graph = nullptr;
    qxDecoNode* m_target = nullptr;
};
