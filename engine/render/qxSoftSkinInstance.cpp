// Attaching soft-skin instances to shared bodies, skinning and drawing them.
#include "render/qxSoftSkinInstance.h"
#include "core/ResourceFactory.h"

// Skins a shared mesh on the processor and draws it in the passes its nodes take part in. Attach
// binds the mesh, adds the World parameter and refreshes the pass mask; Render is RenderPosed with
// a single matrix. The skinned vertices live in the shared mesh, so each draw skins again before
// binding them.
qxSoftSkinInstance::qxSoftSkinInstance(qxVideoDevice* device, const qxString& name) : qxMeshAttachment(device)
{
    m_cpuSkinning = 1;
    Attach(name);
}

qxSoftSkinInstance::~qxSoftSkinInstance()
{
    DetachShaders(m_mesh, this);
}

void qxSoftSkinInstance::Attach(const qxString& name)
{
    // Must come before Bind, while m_mesh is still the mesh this instance was attached to.
    DetachShaders(m_mesh, this);
    Bind(m_device != nullptr ? m_device->GetResources().skins.Resolve(name, true) : qxString(), qxString());
    m_worldId = AddParam(u"World", 3, false);
    GetPassMask(0);
}

int32_t qxSoftSkinInstance::GetPassMask(int32_t)
{
    // RenderPosed tests this stored mask and does not work it out again.
    m_passMask = NodesPassMask(0);
    return static_cast<int32_t>(m_passMask);
}

void qxSoftSkinInstance::Render(const qxMatrix& world, int32_t pass, int32_t style)
{
    RenderPosed(&world, 1, pass, style);
}

void qxSoftSkinInstance::RenderPosed(const qxMatrix* matrices, int32_t count, int32_t pass, int32_t)
{
    const uint32_t bit = 1u << (pass & 31);
    if ((m_passMask & bit) == 0 || m_device == nullptr)
        return;
    m_mesh->SkinStreams(matrices, count);
    const auto bind = [this](int32_t bufferSet) {
        const qxSkinBuffers& buffers = m_mesh->skinBuffers[static_cast<size_t>(bufferSet)];
        for (size_t k = 0; k < buffers.streams.size(); ++k)
        {
            const qxDynamicBuffer* output = buffers.streams[k].output.get();
            // A stream without skinned output is bound as null, which clears what an earlier draw
            // left in that slot.
            m_device->SetStreamSource(static_cast<int32_t>(k), output != nullptr ? output->vertices.get() : nullptr);
        }
        m_device->SetIndices(buffers.indices.get());
        m_device->SetVertexDeclaration(buffers.declaration.get());
    };
    // The skinned vertices already carry the world transform.
    DrawNodes(*this, pass, 0, bind, [this](const qxMeshNode&) { SetMatrix(m_worldId, &m_identity); });
}
