// qxDynamicObject: a named object of the city (barrel, post, lamp, traffic light, leaves, water): a world
// object with a box geom, a physics kind and a chain of extensions. The world file's loader fills it here,
// and the extension chain is joined here. Stand-in for the rest, until dynamic objects are built: it answers
// no message yet (visibility, occlusion, collision, contact, reset), takes no rigid body and never comes
// loose.
#pragma once

#include "physics/qxPhysicsBox.h"
#include "world/qxObjectExtension.h"
#include "world/qxWorldObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxOffsetRigidBody;

class qxDynamicObject : public qxWorldObject
{
    QX_DECLARE_CLASS(qxDynamicObject)
    QX_DECLARE_MESSAGE_MAP(qxDynamicObject, qxWorldObject)

  public:
    // Physics kinds: fixed, loose, loose without the city mesh, falling leaves, water.
    enum : int32_t
    {
        kFixed = 0,
        kLoose = 1,
        kLooseNoMesh = 2,
        kLeaves = 3,
        kWater = 4,
    };

    qxDynamicObject();
    ~qxDynamicObject() override;

    // Joins the extension to the chain: the first becomes the head; behind a chainable head it goes last;
    // a chainable one before a non-chainable head becomes the head; a second non-chainable one is refused
    // with "Extension loop not possible!!".
    void AddExtension(qxObjectExtension* extension);
    // Keeps the extension for the object's life (the chain itself holds plain pointers: shared hit sounds
    // are not the object's).
    void Keep(std::unique_ptr<qxObjectExtension> extension) { m_ownedExtensions.push_back(std::move(extension)); }
    qxObjectExtension* GetChain() const { return m_chain; }

    qxPhysicsBox box{{1.0f, 1.0f, 1.0f}};
    qxOffsetRigidBody* body = nullptr; // loose objects only
    int32_t physicsKind = kFixed;
    int32_t behaviour = 0;
    float restTime = 0.0f;
    uint8_t hasGroundDecal = 0;
    uint8_t carContact = 0; // cars touching it push only themselves
    float fallTime = 0.0f;  // seconds since a leaf object was first touched

  private:
    qxObjectExtension* m_chain = nullptr;
    std::vector<std::unique_ptr<qxObjectExtension>> m_ownedExtensions;
};
