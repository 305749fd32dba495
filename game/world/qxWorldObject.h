// qxWorldObject: a placed object of the city (a building, a road piece, a lamp, a barrel): a name, a placement
// with its transform and world box, and the shared model it draws. Static objects are kept by value in the
// world; named objects are qxDynamicObjects, which add physics and behaviour. A world object answers the
// visibility grid: in view, it puts its sub-meshes into the world renderer's draw lists; as an occluder, it
// gives its box and draws itself into the occlusion target.
#pragma once

#include "base/qxMath.h"
#include "base/qxRepeatCount.h"
#include "base/qxString.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <cstdint>

class qxWorldRender;
struct qxOcclusionDataPayload;
struct qxOcclusionRenderPayload;
struct qxVisTestPayload;
struct qxWorldModel;

class qxWorldObject : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxWorldObject)
    QX_DECLARE_MESSAGE_MAP(qxWorldObject, qxMessageReceiver)

  public:
    qxWorldObject();
    // A copy starts unregistered (the receiver's rule): a handle belongs to one object.
    qxWorldObject(const qxWorldObject&) = default;

    virtual qxVector3 GetPosition() const { return position; }
    virtual qxQuaternion GetOrientation() const { return orientation; }
    virtual void SetPosition(const qxVector3& value) { position = value; }
    virtual void SetOrientation(const qxQuaternion& value) { orientation = value; }

    // Stores the placement, builds the transform from it and the world box from the model's box.
    void Place(const qxVector3& placePosition, const qxQuaternion& placeOrientation);
    // The placement as a matrix of row vectors (the transform field is its transpose).
    qxMatrix GetPlacement() const { return qxMatrix(orientation, position); }
    // The answer to qxOcclusionData: the model's box, the placement and the occluder weight 1.0.
    void GetBoxAndTransform(qxBox& box, qxMatrix& placement, float& weight) const;
    // Seconds since a falling-leaf object was first touched (0: untouched; static objects never fall).
    virtual float GetFallTime() const { return 0.0f; }

    // The static object's answers: in view (not hidden, not far, its world box in the frustum) its sub-meshes
    // join the draw lists; as an occluder its box, placement and weight 1.0; in the occlusion pass its
    // buffer-set sub-meshes drawn in the shader's "OcclusionTest" style.
    void OnVisTest(qxVisTestPayload& test, const qxMessageContext& context);
    void OnOcclusionData(qxOcclusionDataPayload& data, const qxMessageContext& context);
    void OnOcclusionRender(const qxOcclusionRenderPayload& occlusion, const qxMessageContext& context);
    // In view: every sub-mesh joins the draw list of its material; visible 1, second 0.
    void JoinDrawLists(qxVisTestPayload& test);

    // Static objects: the "ROAD_" name without its prefix, else empty; named objects: the upper-cased name.
    qxString name;
    qxWorldModel* model = nullptr;
    qxWorldRender* render = nullptr; // the world's renderer, whose draw lists the object joins
    qxVector3 position;
    qxQuaternion orientation;
    // Transposed, the layout in which the world block's "World" parameter takes it.
    qxMatrix transform;
    qxBox worldBox{};
    uint8_t hidden = 0;    // never drawn; culled from collision passes
    uint8_t takenOver = 0; // a pickup stands for it
    uint8_t unused = 0;
    uint8_t far = 0; // a loose object beyond its detail distance
    // Occlusion passes that met a sub-mesh outside the buffer sets: each frame's, so said once, then counted.
    qxRepeatCount unbufferedOcclusion;
};
