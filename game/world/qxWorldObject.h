// qxWorldObject: a placed object of the city (a building, a road piece, a lamp, a barrel): a name, a placement
// with its transform and world box, and the shared model it draws. Static objects are kept by value in the
// world; named objects are qxDynamicObjects, which add physics and behaviour. The render-side messages of
// world objects come with world rendering.
#pragma once

#include "base/qxMath.h"
#include "base/qxString.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <cstdint>

struct qxWorldModel;

class qxWorldObject : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxWorldObject)
    QX_DECLARE_MESSAGE_MAP(qxWorldObject, qxMessageReceiver)

  public:
    qxWorldObject() = default;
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

    // Static objects: the "ROAD_" name without its prefix, else empty; named objects: the upper-cased name.
    qxString name;
    qxWorldModel* model = nullptr;
    qxVector3 position;
    qxQuaternion orientation;
    // Transposed, the layout in which the world block's "World" parameter takes it.
    qxMatrix transform;
    qxBox worldBox{};
    uint8_t hidden = 0; // never drawn; culled from collision passes
    uint8_t unused[2] = {};
    uint8_t far = 0; // a loose object beyond its detail distance
};
