// qxSoftSkinInstance: a character body drawn by processor skinning: the shared soft-skinned mesh of a full
// path, with its own node and helper-point copies and box.
#pragma once
#include "qxMeshSharing.h"
#include "qxSoftSkinMesh.h"

class qxSoftSkinInstance : public qxMeshAttachment<qxSoftSkinMesh>
{
  public:
    explicit qxSoftSkinInstance(const qxString& name);
    qxSoftSkinInstance(qxVideoDevice* device, const qxString& name);

    // Resolves through the soft-skin factory (full paths only) and loads or shares the mesh.
    void Attach(const qxString& name);
};
