// Attaching instances to shared meshes and letting them go.
#include "qxMeshInstance.h"
#include "ResourceFactory.h"
#include "qxEngine.h"
#include "qxMeshSharing.h"

qxMeshInstance::qxMeshInstance(const qxString& name, const qxString& suffix)
    : qxMeshInstance(qxEngine::Get().GetVideoDevice(), name, suffix)
{
}

qxMeshInstance::qxMeshInstance(qxVideoDevice* device, const qxString& name, const qxString& suffix) : m_device(device)
{
    Attach(name, suffix);
}

qxMeshInstance::~qxMeshInstance()
{
    Release();
}

void qxMeshInstance::Release()
{
    ReleaseMesh(qxMesh::cache, m_mesh);
    nodes.clear();
    helpers.clear();
}

void qxMeshInstance::Attach(const qxString& name, const qxString& suffix)
{
    Release();
    const qxString resolved = ModelFactory.Resolve(name, true);
    m_mesh = AcquireMesh(qxMesh::cache, m_device, resolved, suffix);
    nodes = m_mesh->data.nodes;
    helpers = m_mesh->data.helpers;
    box = ComputeInstanceBox(nodes);
}

void qxMeshInstance::BuildCollisionMesh(std::vector<qxVector3>& vertices, std::vector<int32_t>& indices) const
{
    qxMesh::BuildCollisionMesh(m_mesh->data, nodes, vertices, indices);
}
