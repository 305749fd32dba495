// qxMeshInstance: what the game holds of a shared mesh: its own copies of the nodes (so an owner may hide or
// move a node of one instance) and helper points, and the box around all node boxes.
#pragma once
#include "qxMesh.h"
#include <vector>

class qxMeshInstance
{
  public:
    // The mesh through the engine's video device.
    qxMeshInstance(const qxString& name, const qxString& suffix);
    qxMeshInstance(qxVideoDevice* device, const qxString& name, const qxString& suffix);
    ~qxMeshInstance();
    qxMeshInstance(const qxMeshInstance&) = delete;
    qxMeshInstance& operator=(const qxMeshInstance&) = delete;

    // Resolves the name through the model factory and loads or shares the mesh of name plus suffix.
    void Attach(const qxString& name, const qxString& suffix);
    void BuildCollisionMesh(std::vector<qxVector3>& vertices, std::vector<int32_t>& indices) const;
    const qxMesh* GetMesh() const { return m_mesh; }

    std::vector<qxMeshNode> nodes;
    std::vector<qxHelperPoint> helpers;
    qxBox box;

  private:
    void Release();

    qxVideoDevice* m_device;
    qxMesh* m_mesh = nullptr;
};
