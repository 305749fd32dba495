// Attaching soft-skin instances to shared bodies and letting them go.
#include "qxSoftSkinInstance.h"
#include "ResourceFactory.h"
#include "qxEngine.h"
#include "qxMeshSharing.h"

qxSoftSkinInstance::qxSoftSkinInstance(const qxString& name)
    : qxSoftSkinInstance(qxEngine::Get().GetVideoDevice(), name)
{
}

qxSoftSkinInstance::qxSoftSkinInstance(qxVideoDevice* device, const qxString& name) : m_device(device)
{
    Attach(name);
}

qxSoftSkinInstance::~qxSoftSkinInstance()
{
    Release();
}

void qxSoftSkinInstance::Release()
{
    ReleaseMesh(qxSoftSkinMesh::cache, m_mesh);
    nodes.clear();
    helpers.clear();
}

void qxSoftSkinInstance::Attach(const qxString& name)
{
    Release();
    const qxString resolved = SkinFactory.Resolve(name, true);
    m_mesh = AcquireMesh(qxSoftSkinMesh::cache, m_device, resolved, qxString());
    nodes = m_mesh->data.nodes;
    helpers = m_mesh->data.helpers;
    box = ComputeInstanceBox(nodes);
}
