// Attaching instances to shared meshes and drawing them.
#include "render/qxMeshInstance.h"
#include "core/ResourceFactory.h"

// The base stores the device before Attach runs, because Attach uses it both to resolve the name
// and to load the mesh.
qxMeshInstance::qxMeshInstance(qxVideoDevice* device, const qxString& name, const qxString& suffix)
    : qxMeshAttachment(device)
{
    Attach(name, suffix);
}

qxMeshInstance::~qxMeshInstance()
{
    // This body runs before the attachment base releases its reference, so m_mesh is still alive
    // here. Shared shaders can outlive the instance and would otherwise keep it as their parent.
    DetachShaders(m_mesh, this);
}

void qxMeshInstance::Attach(const qxString& name, const qxString& suffix)
{
    // Must precede Bind, which drops the old mesh and overwrites m_mesh. On the constructor's call
    // m_mesh is still null and nothing happens.
    DetachShaders(m_mesh, this);
    Bind(m_device != nullptr ? m_device->GetResources().models.Resolve(name, true) : qxString(), suffix);
    m_worldId = AddParam(u"World", 3, false);
    GetPassMask(0);
}

void qxMeshInstance::BuildCollisionMesh(std::vector<qxVector3>& vertices, std::vector<int32_t>& indices) const
{
    qxMesh::BuildCollisionMesh(m_mesh->data, nodes, vertices, indices);
}

int32_t qxMeshInstance::GetPassMask(int32_t style)
{
    // Hidden nodes count too, so showing one later needs no new mask.
    m_passMask = NodesPassMask(static_cast<uint32_t>(style));
    m_maskStyle = style;
    return static_cast<int32_t>(m_passMask);
}

void qxMeshInstance::RenderPosed(const qxMatrix* matrices, int32_t count, int32_t pass, int32_t style)
{
    if (count > 0)
        Render(matrices[0], pass, style);
}

void qxMeshInstance::Render(const qxMatrix& world, int32_t pass, int32_t style)
{
    if (style != m_maskStyle)
        GetPassMask(style);
    // Masking keeps the shift below 32: pass 33 tests bit 1.
    const uint32_t bit = 1u << (pass & 31);
    if ((m_passMask & bit) == 0 || m_device == nullptr)
        return;
    const auto bind = [this](int32_t bufferSet) {
        const qxMeshBuffers& buffers = m_mesh->bufferSets[static_cast<size_t>(bufferSet)];
        for (size_t k = 0; k < buffers.streams.size(); ++k)
            m_device->SetStreamSource(static_cast<int32_t>(k), buffers.streams[k].get());
        m_device->SetIndices(buffers.indices.get());
        m_device->SetVertexDeclaration(buffers.declaration.get());
    };
    DrawNodes(*this, pass, static_cast<uint32_t>(style), bind, [this, &world](const qxMeshNode& node) {
        qxMatrix placement(node.rotation, node.position);
        if (node.inheritsWorld != 0)
            placement = placement * world;
        // Each node overwrites the same member, so its batches must be drawn before the next node
        // is placed.
        m_world = placement.Transposed();
        SetMatrix(m_worldId, &m_world);
    });
}
