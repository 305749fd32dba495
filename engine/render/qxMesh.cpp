// Loading a mesh onto the device, the collision mesh and the instance box.
#include "render/qxMesh.h"
#include "render/qxMeshReader.h"
#include "render/qxMeshTextureNames.h"
#include "render/qxSoftSkinMesh.h"
#include <algorithm>
#include <cstring>

// Turns the contents of a mesh file into device buffers and material shaders, and derives a
// collision mesh and a bounding box on the processor. Load reads the file into data first, as the
// materials and the buffers are both built from it. Data has to stay in place afterwards, because
// shaders keep pointers into its parameter bytes and BuildCollisionMesh reads its vertex streams
// and indices.
qxMeshCache<qxMesh> qxMesh::cache;

qxShader* qxMeshBase::GetShader(int32_t material) const
{
    return material >= 0 && material < static_cast<int32_t>(materials.size())
               ? materials[static_cast<size_t>(material)].shader.get()
               : nullptr;
}

void qxMeshBase::LoadMaterials(const qxString& suffix, bool softSkin)
{
    for (const qxMeshMaterialData& source : data.materials)
    {
        qxMeshMaterial& material = materials.emplace_back();
        material.shader.reset(device->LoadShader(softSkin ? SoftSkinShaderName(source.name) : source.name));
        material.name = source.name;
        material.name.ToUpper();
        qxShader* const shader = material.shader.get();
        // Takes a texture handle and stores it in the material, which owns it, while the shader
        // gets only the raw pointer. The handle is taken even when there is no shader.
        const auto bind = [&](const qxString& parameter, const qxString& file) {
            qxTexture* const texture = device->GetTexture(file);
            material.textures.emplace_back(texture);
            if (shader != nullptr)
                shader->SetTexture(shader->AddParam(parameter, 4, false), texture);
        };
        for (const qxMaterialParam& param : source.params)
        {
            if (param.type != qxMaterialParam::kTexture)
            {
                // Passes the address of the bytes inside data, so the material parameters must not
                // be moved or resized while the shader lives. An empty value is sent as null with
                // size 0.
                if (shader != nullptr)
                    shader->SetParam(shader->AddParam(param.name, 5, false),
                                     param.data.empty() ? nullptr : param.data.data(),
                                     static_cast<uint32_t>(param.data.size()));
                continue;
            }
            const ResourceFactory& textures = device->GetResources().textures;
            bind(param.name, softSkin ? param.textureFile : ResolveTextureVariant(textures, param.textureFile, suffix));
            // The companion is looked up from the stored file name, not from the suffix variant
            // bound above.
            const qxString shininess = ResolveShininessTexture(textures, param.textureFile);
            if (!shininess.IsEmpty())
                bind(u"ShininessTex", shininess);
        }
    }
}

bool qxMesh::Load(qxStream& stream, const qxString& suffix)
{
    // A failed read returns before a material or buffer is made.
    if (!qxMeshReader::Read(stream, qxMeshReader::Mode::Mesh, data))
        return false;
    LoadMaterials(suffix, false);
    for (const qxMeshBufferData& set : data.bufferSets)
        bufferSets.push_back(CreateMeshBuffers(*device, set));
    return true;
}

qxMeshBuffers CreateMeshBuffers(qxVideoDevice& device, const qxMeshBufferData& set)
{
    qxMeshBuffers buffers;
    buffers.declaration.reset(device.CreateVertexDeclaration(set.elements));
    for (const qxMeshStreamData& source : set.streams)
    {
        // A null buffer is stored as well, so positions in buffers.streams keep matching
        // set.streams.
        std::unique_ptr<qxVertexBuffer>& buffer = buffers.streams.emplace_back(
            device.CreateVertexBuffer(source.stride, set.vertexCount, source.dynamic, true));
        void* const target = buffer != nullptr && set.vertexCount > 0 ? buffer->Lock({0, set.vertexCount}, 0) : nullptr;
        if (target != nullptr)
        {
            // The length is that of the source bytes, which must agree with the stride times
            // vertexCount the buffer was created for.
            std::memcpy(target, source.bytes.data(), source.bytes.size());
            buffer->Unlock();
        }
    }
    buffers.indices = CreateFilledIndexBuffer(device, set.indices, set.vertexCount);
    return buffers;
}

std::unique_ptr<qxIndexBuffer> CreateFilledIndexBuffer(qxVideoDevice& device, const std::vector<int32_t>& indices,
                                                       int32_t vertexCount)
{
    const int32_t count = static_cast<int32_t>(indices.size());
    std::unique_ptr<qxIndexBuffer> buffer(device.CreateIndexBuffer(count, vertexCount, false, true));
    // With no indices or a failed lock the buffer is still returned, just not filled.
    if (buffer != nullptr && count > 0 && buffer->Lock({0, count}, 0) != nullptr)
    {
        // Indices go in one by one through GetElement because the buffer may hold 16-bit elements,
        // while the source has 32-bit ones.
        for (int32_t i = 0; i < count; ++i)
            *buffer->GetElement(i) = static_cast<uint32_t>(indices[static_cast<size_t>(i)]);
        buffer->Unlock();
    }
    return buffer;
}

// Appends to the output lists without clearing them, and positions already in vertices are reused.
// Each node places its group's triangles with its own rotation and position, so a group used by
// two nodes appears twice. Nodes whose group is out of range, such as -1, add nothing.
void qxMesh::BuildCollisionMesh(const qxMeshData& data, const std::vector<qxMeshNode>& nodes,
                                std::vector<qxVector3>& vertices, std::vector<int32_t>& indices)
{
    // Returns the index of an exactly equal position, adding it if there is none. The search runs
    // backwards, so recently added corners are found quickly, but a new position is compared with
    // the whole list and the cost grows with the square of the vertex count.
    const auto add = [&vertices](const qxVector3& p) {
        for (size_t i = vertices.size(); i-- > 0;)
        {
            const qxVector3& v = vertices[i];
            if (v.x == p.x && v.y == p.y && v.z == p.z)
                return static_cast<int32_t>(i);
        }
        vertices.push_back(p);
        return static_cast<int32_t>(vertices.size() - 1);
    };
    for (const qxMeshNode& node : nodes)
    {
        if (node.group < 0 || node.group >= static_cast<int32_t>(data.groups.size()))
            continue;
        const qxMatrix placement(node.rotation, node.position);
        for (const qxMeshBatchData& batch : data.groups[static_cast<size_t>(node.group)].batches)
        {
            const qxMeshBufferData& set = data.bufferSets[static_cast<size_t>(batch.bufferSet)];
            // Positions are read as three floats at the start of stream 0, which takes at least 12
            // bytes per vertex.
            if (set.streams.empty() || set.streams[0].stride < 12)
                continue;
            const qxMeshStreamData& positions = set.streams[0];
            // Leftover indices that do not make a triangle are ignored: a count of 7 gives
            // triangles at 0 and 3.
            for (int32_t t = 0; t + 3 <= batch.indices.count; t += 3)
            {
                qxVector3 corner[3];
                bool inside = true;
                for (int32_t c = 0; c < 3; ++c)
                {
                    const int32_t index = set.indices[static_cast<size_t>(batch.indices.first + t + c)];
                    // Indices count from the start of the buffer set; local is used only for the
                    // range test. A batch with first 100 and count 50 accepts 100 to 149.
                    const int32_t local = index - batch.vertices.first;
                    inside = inside && local >= 0 && local < batch.vertices.count;
                    if (!inside)
                        break;
                    float xyz[3];
                    // Copied out because the stream is raw bytes. Index 102 with stride 32 starts
                    // at byte 3264.
                    std::memcpy(xyz, positions.bytes.data() + static_cast<size_t>(index) * positions.stride, 12);
                    corner[c] = qxVector3(xyz[0], xyz[1], xyz[2]).TransformPoint(placement);
                }
                if (!inside)
                    continue;
                // Corners are added only once all three have passed, so a rejected triangle leaves
                // neither vertices nor indices behind.
                for (const qxVector3& p : corner)
                    indices.push_back(add(p));
            }
        }
    }
}

qxBox ComputeInstanceBox(const std::vector<qxMeshNode>& nodes)
{
    // The limits start inverted so that the first node box replaces them; this holds for
    // coordinates within 1e8 of the origin.
    qxVector3 low{1e8f, 1e8f, 1e8f};
    qxVector3 high{-1e8f, -1e8f, -1e8f};
    for (const qxMeshNode& node : nodes)
    {
        const qxVector3 a = node.box.centre - node.box.halfExtents;
        const qxVector3 b = node.box.centre + node.box.halfExtents;
        low = {std::min(low.x, a.x), std::min(low.y, a.y), std::min(low.z, a.z)};
        high = {std::max(high.x, b.x), std::max(high.y, b.y), std::max(high.z, b.z)};
    }
    const qxVector3 centre = (low + high) * 0.5f;
    // Half extents are measured from the centre to the high corner. Boxes spanning -1 to 1 and 3
    // to 7 on x give low -1, high 7, centre 3 and half extent 4.
    return {centre, high - centre};
}
