// qxSoftSkinInstance: a character body drawn by processor skinning: the shared soft-skinned mesh of a full
// path, with its own node and helper-point copies and box.
#pragma once
#include "qxSoftSkinMesh.h"
#include <vector>

class qxSoftSkinInstance
{
  public:
    explicit qxSoftSkinInstance(const qxString& name);
    qxSoftSkinInstance(qxVideoDevice* device, const qxString& name);
    ~qxSoftSkinInstance();
    qxSoftSkinInstance(const qxSoftSkinInstance&) = delete;
    qxSoftSkinInstance& operator=(const qxSoftSkinInstance&) = delete;

    // Resolves through the soft-skin factory (full paths only) and loads or shares the mesh.
    void Attach(const qxString& name);
    qxSoftSkinMesh* GetMesh() const { return m_mesh; }

    std::vector<qxMeshNode> nodes;
    std::vector<qxHelperPoint> helpers;
    qxBox box;

  private:
    void Release();

    qxVideoDevice* m_device;
    qxSoftSkinMesh* m_mesh = nullptr;
};
