// qxMeshInstance: what the game holds and draws of a shared rigid mesh: its own node and helper-point copies,
// its box, and its own "World" parameter for the shaders it draws with.
#pragma once
#include "render/qxMesh.h"
#include "render/qxMeshSharing.h"
#include "render/qxModelInstance.h"
#include <vector>

class qxMeshInstance : public qxModelInstance, public qxMeshAttachment<qxMesh>
{
  public:
    // The mesh through the video device given.
    qxMeshInstance(qxVideoDevice* device, const qxString& name, const qxString& suffix);
    ~qxMeshInstance() override;

    // Resolves the name through the model factory and loads or shares the mesh of name plus suffix.
    void Attach(const qxString& name, const qxString& suffix);
    void BuildCollisionMesh(std::vector<qxVector3>& vertices, std::vector<int32_t>& indices) const;

    // The first matrix as the world matrix.
    void RenderPosed(const qxMatrix* matrices, int32_t count, int32_t pass, int32_t style) override;
    // Each visible node drawing in the pass, under node x world (for nodes that inherit the world).
    void Render(const qxMatrix& world, int32_t pass, int32_t style) override;
    int32_t GetPassMask(int32_t style) override;

  private:
    int32_t m_worldId = -1;
    uint32_t m_passMask = 0;
    int32_t m_maskStyle = 0;
    // What "World" points at: it lives as long as the instance, not just the draw.
    qxMatrix m_world;
};
