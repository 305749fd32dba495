// Attaching instances to shared meshes.
#include "qxMeshInstance.h"
#include "ResourceFactory.h"
#include "qxEngine.h"

qxMeshInstance::qxMeshInstance(const qxString& name, const qxString& suffix)
    : qxMeshInstance(qxEngine::Get().GetVideoDevice(), name, suffix)
{
}

qxMeshInstance::qxMeshInstance(qxVideoDevice* device, const qxString& name, const qxString& suffix)
    : qxMeshAttachment(device)
{
    Attach(name, suffix);
}

void qxMeshInstance::Attach(const qxString& name, const qxString& suffix)
{
    Bind(ModelFactory.Resolve(name, true), suffix);
}

void qxMeshInstance::BuildCollisionMesh(std::vector<qxVector3>& vertices, std::vector<int32_t>& indices) const
{
    qxMesh::BuildCollisionMesh(m_mesh->data, nodes, vertices, indices);
}
