// qxSoftSkinInstance: a character body drawn by processor skinning: the shared soft-skinned mesh of a full
// path, with its own node and helper-point copies and box. It always draws with each shader's current style.
#pragma once
#include "render/qxMeshSharing.h"
#include "render/qxModelInstance.h"
#include "render/qxSoftSkinMesh.h"

class qxSoftSkinInstance : public qxModelInstance, public qxMeshAttachment<qxSoftSkinMesh>
{
  public:
    qxSoftSkinInstance(qxVideoDevice* device, const qxString& name);
    ~qxSoftSkinInstance() override;

    // Resolves through the soft-skin factory (full paths only) and loads or shares the mesh.
    void Attach(const qxString& name);

    // Skins every stream with the matrices (bone indices beyond count use the last), then draws the nodes
    // with an identity "World".
    void RenderPosed(const qxMatrix* matrices, int32_t count, int32_t pass, int32_t style) override;
    // The world matrix as the only bone.
    void Render(const qxMatrix& world, int32_t pass, int32_t style) override;
    int32_t GetPassMask(int32_t style) override;

  private:
    int32_t m_worldId = -1;
    uint32_t m_passMask = 0;
    const qxMatrix m_identity;
};
