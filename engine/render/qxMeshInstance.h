// qxMeshInstance: what the game holds of a shared rigid mesh (its own node and helper-point copies and box).
#pragma once
#include "qxMesh.h"
#include "qxMeshSharing.h"
#include <vector>

class qxMeshInstance : public qxMeshAttachment<qxMesh>
{
  public:
    // The mesh through the engine's video device.
    qxMeshInstance(const qxString& name, const qxString& suffix);
    qxMeshInstance(qxVideoDevice* device, const qxString& name, const qxString& suffix);

    // Resolves the name through the model factory and loads or shares the mesh of name plus suffix.
    void Attach(const qxString& name, const qxString& suffix);
    void BuildCollisionMesh(std::vector<qxVector3>& vertices, std::vector<int32_t>& indices) const;
};
