// Writers of the model formats and the sample models.
#include "tools/SampleModels.h"
#include "base/qxMemoryWriter.h"
#include "tools/SampleBuilder.h"
#include <cmath>
#include <filesystem>
#include <numbers>
#include <system_error>
#include <tuple>

void WriteVector3(qxWriter& out, const qxVector3& v)
{
    out.WriteFloat(v.x);
    out.WriteFloat(v.y);
    out.WriteFloat(v.z);
}

void WriteQuaternion(qxWriter& out, const qxQuaternion& q)
{
    out.WriteFloat(q.x);
    out.WriteFloat(q.y);
    out.WriteFloat(q.z);
    out.WriteFloat(q.w);
}

void WriteVertexElement(qxWriter& out, const qxVertexElement& e)
{
    out.WriteShort(static_cast<int16_t>(e.stream));
    out.WriteShort(static_cast<int16_t>(e.offset));
    out.WriteByte(e.type);
    out.WriteByte(e.method);
    out.WriteByte(e.usage);
    out.WriteByte(e.usageIndex);
}

void WriteBufferSet(qxWriter& out, const qxMeshBufferData& set)
{
    out.WriteInt(static_cast<int32_t>(set.elements.size()));
    for (const qxVertexElement& e : set.elements)
        WriteVertexElement(out, e);
    out.WriteInt(set.vertexCount);
    out.WriteInt(static_cast<int32_t>(set.streams.size()));
    for (const qxMeshStreamData& stream : set.streams)
    {
        out.WriteByte(stream.dynamic ? 1 : 0);
        out.WriteInt(stream.stride);
        out.Write(stream.bytes.data(), static_cast<int32_t>(stream.bytes.size()));
    }
    out.WriteInt(static_cast<int32_t>(set.indices.size()));
    for (const int32_t index : set.indices)
        out.WriteInt(index);
}

void WriteMaterial(qxWriter& out, const qxMeshMaterialData& material)
{
    out.WriteString(material.name);
    out.WriteInt(static_cast<int32_t>(material.params.size()));
    for (const qxMaterialParam& param : material.params)
    {
        out.WriteString(param.name);
        out.WriteInt(param.type);
        if (param.type == qxMaterialParam::kTexture)
            out.WriteString(param.textureFile);
        else
        {
            out.WriteInt(static_cast<int32_t>(param.data.size()));
            out.Write(param.data.data(), static_cast<int32_t>(param.data.size()));
        }
    }
}

namespace
{

void WriteHeader(qxWriter& out, int32_t kind, int32_t version)
{
    out.Write("QX2", 3);
    out.WriteInt(0);
    out.WriteInt(kind);
    out.WriteInt(version);
}

void WriteBatches(qxWriter& out, const std::vector<qxMeshBatchData>& batches)
{
    out.WriteInt(static_cast<int32_t>(batches.size()));
    for (const qxMeshBatchData& batch : batches)
    {
        out.WriteInt(batch.bufferSet);
        out.WriteInt(batch.material);
        out.WriteInt(batch.vertices.first);
        out.WriteInt(batch.vertices.count);
        out.WriteInt(batch.indices.first);
        out.WriteInt(batch.indices.count);
    }
}

void WriteNodeStart(qxWriter& out, const qxMeshNode& node)
{
    out.WriteString(node.name);
    WriteVector3(out, node.position);
    WriteQuaternion(out, node.rotation);
    WriteVector3(out, node.extra);
    out.WriteInt(0);
    out.WriteString(node.secondName);
}

void WriteBone(qxWriter& out, const qxBone& bone, int32_t version)
{
    out.WriteString(bone.name);
    if (version >= 2)
    {
        WriteVector3(out, bone.head);
        WriteVector3(out, bone.tail);
        if (version >= 3)
            WriteVector3(out, bone.third);
        out.WriteInt(bone.matrixIndex);
        if (version >= 4)
        {
            WriteVector3(out, bone.box.centre);
            WriteVector3(out, bone.box.halfExtents);
        }
    }
    out.WriteInt(static_cast<int32_t>(bone.children.size()));
    for (const qxBone& child : bone.children)
        WriteBone(out, child, version);
}

void AppendFloats(std::vector<uint8_t>& bytes, std::initializer_list<float> values)
{
    qxMemoryWriter out;
    for (const float value : values)
        out.WriteFloat(value);
    bytes.insert(bytes.end(), out.Bytes().begin(), out.Bytes().end());
}

} // namespace

void AddSampleBlock(const qxBox& box, int32_t bone, std::vector<qxSkinVertex>& vertices, std::vector<int32_t>& indices)
{
    const qxVector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const qxVector3& n : normals)
    {
        // Two axes across the face, so that its four corners are n +- a +- b.
        const qxVector3 a = n.x != 0.0f ? qxVector3{0, 1, 0} : qxVector3{1, 0, 0};
        const qxVector3 b = n.Cross(a);
        const int32_t first = static_cast<int32_t>(vertices.size());
        // Clockwise seen from outside: Direct3D's front faces, which the materials' default culling keeps.
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
        {
            const qxVector3 unit = n + a * c[0] + b * c[1];
            qxSkinVertex v;
            v.position = box.centre +
                         qxVector3{unit.x * box.halfExtents.x, unit.y * box.halfExtents.y, unit.z * box.halfExtents.z};
            v.normal = n;
            v.bone = bone;
            v.u = (c[0] + 1.0f) / 2.0f;
            v.v = (c[1] + 1.0f) / 2.0f;
            vertices.push_back(v);
        }
        for (const int32_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back(first + i);
    }
}

void AddSampleFace(const std::vector<qxVector3>& points, const qxVector3& normal, const std::vector<qxVector3>& uvs,
                   std::vector<qxSkinVertex>& vertices, std::vector<int32_t>& indices)
{
    const auto first = static_cast<int32_t>(vertices.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        qxSkinVertex v;
        v.position = points[i];
        v.normal = normal;
        v.u = uvs[i].x;
        v.v = uvs[i].y;
        vertices.push_back(v);
    }
    // Front faces as the blocks have them: (b - a) x (c - a) along the normal.
    const bool forward = (points[1] - points[0]).Cross(points[2] - points[0]).Dot(normal) > 0.0f;
    for (int32_t i = 1; i + 1 < static_cast<int32_t>(points.size()); ++i)
    {
        if (forward)
            indices.insert(indices.end(), {first, first + i, first + i + 1});
        else
            indices.insert(indices.end(), {first, first + i + 1, first + i});
    }
}

std::vector<uint8_t> SampleLitVertexBytes(const std::vector<qxSkinVertex>& vertices)
{
    std::vector<uint8_t> bytes;
    for (const qxSkinVertex& v : vertices)
        AppendFloats(bytes, {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z, v.u, v.v});
    return bytes;
}

qxMeshData SampleBlockMesh(const std::vector<qxSkinVertex>& vertices, const std::vector<int32_t>& indices,
                           const qxString& shader, const qxString& texture, bool boneStream)
{
    qxMeshData mesh;
    qxMeshBufferData& set = mesh.bufferSets.emplace_back();
    set.vertexCount = static_cast<int32_t>(vertices.size());
    set.indices = indices;
    qxMeshStreamData& stream = set.streams.emplace_back();
    if (boneStream)
    {
        // Position, bone, normal, texture coordinates: the record both body loaders read.
        set.elements = {{0, 0, 2, 0, 0, 0}, {0, 12, 0, 0, 2, 0}, {0, 16, 2, 0, 3, 0}, {0, 28, 1, 0, 5, 0}};
        stream.stride = 36;
        stream.bytes = SampleSkinRecords(vertices);
    }
    else
    {
        set.elements = SampleLitElements();
        stream.stride = 32;
        stream.bytes = SampleLitVertexBytes(vertices);
    }
    mesh.materials.push_back(SampleTexturedMaterial(shader, texture));
    qxMeshGroupData& group = mesh.groups.emplace_back();
    group.box = {{0, 0, 0}, {0.5f, 1.0f, 0.5f}};
    group.batches.push_back({0, 0, {0, set.vertexCount}, {0, static_cast<int32_t>(indices.size())}});
    qxMeshNode& node = mesh.nodes.emplace_back();
    node.name = u"Root";
    return mesh;
}

qxMeshMaterialData SampleTexturedMaterial(const qxString& shader, const qxString& texture)
{
    qxMeshMaterialData material;
    material.name = shader;
    qxMaterialParam& map = material.params.emplace_back();
    // The sample mesh programs sample "Tex0".
    map.name = u"Tex0";
    map.type = qxMaterialParam::kTexture;
    map.textureFile = texture;
    // Lit materials reflect this much of the ambient light and the rest of the diffuse light, in the HLSL
    // technique and the fixed-function one alike; without it lit geometry reflects nothing and draws black.
    qxMaterialParam& emissive = material.params.emplace_back();
    emissive.name = u"MatEmissive";
    const float reflectance[4] = {kSampleAmbientReflectance, kSampleAmbientReflectance, kSampleAmbientReflectance,
                                  1.0f};
    emissive.data.assign(reinterpret_cast<const uint8_t*>(reflectance),
                         reinterpret_cast<const uint8_t*>(reflectance) + sizeof(reflectance));
    return material;
}

std::vector<uint8_t> SampleMeshBytes(const qxMeshData& mesh, int32_t version, bool softSkinNodes)
{
    qxMemoryWriter out;
    WriteHeader(out, 3, version);
    out.WriteInt(0);
    out.WriteString(u"sample");
    out.WriteInt(static_cast<int32_t>(mesh.bufferSets.size()));
    for (const qxMeshBufferData& set : mesh.bufferSets)
        WriteBufferSet(out, set);
    out.WriteInt(static_cast<int32_t>(mesh.materials.size()));
    for (const qxMeshMaterialData& material : mesh.materials)
        WriteMaterial(out, material);
    if (softSkinNodes && version == 0)
    {
        out.WriteInt(static_cast<int32_t>(mesh.nodes.size()));
        for (const qxMeshNode& node : mesh.nodes)
        {
            WriteNodeStart(out, node);
            WriteBatches(out, mesh.groups[static_cast<size_t>(node.group)].batches);
        }
    }
    else
    {
        out.WriteInt(static_cast<int32_t>(mesh.groups.size()));
        for (const qxMeshGroupData& group : mesh.groups)
        {
            if (version >= 4)
            {
                WriteVector3(out, group.box.centre);
                WriteVector3(out, group.box.halfExtents);
            }
            if (version >= 3)
                out.WriteString(u"group");
            WriteBatches(out, group.batches);
        }
        out.WriteInt(static_cast<int32_t>(mesh.nodes.size()));
        for (const qxMeshNode& node : mesh.nodes)
        {
            WriteNodeStart(out, node);
            out.WriteInt(node.group);
            if (!softSkinNodes || version >= 2)
                out.WriteInt(0);
        }
    }
    out.WriteInt(static_cast<int32_t>(mesh.helpers.size()));
    for (const qxHelperPoint& helper : mesh.helpers)
    {
        out.WriteString(helper.name);
        WriteVector3(out, helper.position);
        WriteVector3(out, helper.second);
    }
    return out.Bytes();
}

std::vector<uint8_t> SampleSkeletonBytes(const std::vector<qxBone>& bones, int32_t version)
{
    qxMemoryWriter out;
    WriteHeader(out, 4, version);
    if (version > 1)
        out.WriteInt(0);
    out.WriteInt(static_cast<int32_t>(bones.size()));
    for (const qxBone& bone : bones)
        WriteBone(out, bone, version);
    return out.Bytes();
}

std::vector<uint8_t> SampleAnimationBytes(const std::vector<qxString>& boneNames, const std::vector<qxAnimKey>& keys,
                                          bool olderLayout)
{
    qxMemoryWriter out;
    out.Write("QX2", 3);
    if (olderLayout)
    {
        float total = 0.0f;
        for (const qxAnimKey& key : keys)
            total += key.duration;
        out.WriteInt(1);
        out.WriteInt(0x100000);
        out.WriteInt(0);
        out.WriteFloat(total);
        out.WriteFloat(0.0f);
    }
    else
        out.WriteInt(0x100000);
    out.WriteInt(static_cast<int32_t>(boneNames.size()));
    for (const qxString& name : boneNames)
    {
        out.WriteString(name);
        if (olderLayout)
            out.Skip(28);
    }
    out.WriteInt(static_cast<int32_t>(keys.size()));
    for (const qxAnimKey& key : keys)
    {
        out.WriteFloat(key.duration);
        for (const qxBoneKey& pose : key.poses)
        {
            if (olderLayout)
            {
                WriteVector3(out, pose.position);
                WriteQuaternion(out, pose.rotation);
                continue;
            }
            const qxMatrix matrix(pose.rotation, pose.position);
            for (const auto& row : matrix.m)
                for (const float value : row)
                    out.WriteFloat(value);
        }
    }
    return out.Bytes();
}

std::vector<uint8_t> SampleSkinRecords(const std::vector<qxSkinVertex>& vertices)
{
    std::vector<uint8_t> bytes;
    for (const qxSkinVertex& v : vertices)
        AppendFloats(bytes, {v.position.x, v.position.y, v.position.z, static_cast<float>(v.bone), v.normal.x,
                             v.normal.y, v.normal.z, v.u, v.v});
    return bytes;
}

qxMeshData SampleBoxMesh()
{
    std::vector<qxSkinVertex> vertices;
    std::vector<int32_t> indices;
    AddSampleBlock({{0, 0, 0}, {0.5f, 0.5f, 0.5f}}, 0, vertices, indices);
    qxMeshData mesh = SampleBlockMesh(vertices, indices, u"qxMesh.QXS", u"Box.QXT", false);
    mesh.groups[0].box = {{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
    mesh.helpers.push_back({u"Top", {0, 0.5f, 0}, {0, 1, 0}});
    return mesh;
}

qxMeshData SampleUnitBoxMesh()
{
    qxMeshData mesh = SampleBoxMesh();
    mesh.materials[0].name = u"qxUnitBox.QXS";
    return mesh;
}

qxMeshData SampleArrowMesh(float scale)
{
    // The HUD draws the arrow near the top left of the view, a little above the eye and turned about the vertical
    // only, so that a flat arrow is seen edge on: a round head and shaft show the same outline from every side. At
    // the narrow view of a car standing still the arrow's middle comes within a fifth of its length of the screen's
    // left edge: short, the arrow stays in view.
    // The head is about as wide as the shaft is long, and its base stands ahead of the middle, so that the head
    // always takes the half it points to; its cone is long enough that its tip shows past its base when the arrow
    // points away from the eye. Eight sides, a face turned up, down and to either side.
    constexpr int32_t kSides = 8;
    constexpr float kTip = -0.85f;
    constexpr float kBase = -0.3f;
    constexpr float kTail = 0.65f;
    constexpr float kHeadRadius = 0.33f;
    constexpr float kShaftRadius = 0.1f;
    const auto ring = [](float radius, float z) {
        std::vector<qxVector3> points;
        for (int32_t k = 0; k < kSides; ++k)
        {
            const float angle = (2.0f * static_cast<float>(k) + 1.0f) * std::numbers::pi_v<float> / kSides;
            points.push_back({radius * std::cos(angle), radius * std::sin(angle), z});
        }
        return points;
    };
    const std::vector<qxVector3> head = ring(kHeadRadius, kBase);
    const std::vector<qxVector3> neck = ring(kShaftRadius, kBase);
    const std::vector<qxVector3> tail = ring(kShaftRadius, kTail);
    const qxVector3 tip{0.0f, 0.0f, kTip};
    // One plain colour: every corner samples the texture's middle.
    const auto plain = [](size_t count) { return std::vector<qxVector3>(count, {0.5f, 0.5f, 0.0f}); };
    // A flat face's normal, turned away from the arrow's axis (or along it, for the ends).
    const auto outward = [](const std::vector<qxVector3>& face, const qxVector3& away) {
        qxVector3 n = (face[1] - face[0]).Cross(face[2] - face[0]);
        n.Normalize();
        return n.Dot(away) < 0.0f ? n.Negated() : n;
    };
    std::vector<qxSkinVertex> vertices;
    std::vector<int32_t> indices;
    for (int32_t k = 0; k < kSides; ++k)
    {
        const auto next = static_cast<size_t>((k + 1) % kSides);
        const auto at = static_cast<size_t>(k);
        const qxVector3 side = (head[at] + head[next]) * 0.5f;
        const std::vector<qxVector3> cone = {tip, head[at], head[next]};
        AddSampleFace(cone, outward(cone, {side.x, side.y, 0.0f}), plain(3), vertices, indices);
        const std::vector<qxVector3> shaft = {neck[at], tail[at], tail[next], neck[next]};
        AddSampleFace(shaft, outward(shaft, {side.x, side.y, 0.0f}), plain(4), vertices, indices);
    }
    AddSampleFace(head, {0.0f, 0.0f, 1.0f}, plain(head.size()), vertices, indices);
    AddSampleFace(tail, {0.0f, 0.0f, 1.0f}, plain(tail.size()), vertices, indices);
    for (qxSkinVertex& v : vertices)
        v.position = v.position * scale;
    qxMeshData mesh = SampleBlockMesh(vertices, indices, u"qxArrow.QXS", u"Arrow.QXT", false);
    mesh.groups[0].box = {qxVector3{0.0f, 0.0f, (kTip + kTail) / 2.0f} * scale,
                          qxVector3{kHeadRadius, kHeadRadius, (kTail - kTip) / 2.0f} * scale};
    return mesh;
}

qxMeshData SampleUnitSphereMesh()
{
    constexpr int32_t kBands = 8;
    constexpr int32_t kSegments = 12;
    constexpr float kPi = std::numbers::pi_v<float>;
    std::vector<qxSkinVertex> vertices;
    std::vector<int32_t> indices;
    for (int32_t band = 0; band <= kBands; ++band)
    {
        const float polar = kPi * static_cast<float>(band) / kBands;
        for (int32_t segment = 0; segment <= kSegments; ++segment)
        {
            const float around = 2.0f * kPi * static_cast<float>(segment) / kSegments;
            qxSkinVertex v;
            v.normal = {std::sin(polar) * std::cos(around), std::cos(polar), std::sin(polar) * std::sin(around)};
            v.position = v.normal;
            v.u = static_cast<float>(segment) / kSegments;
            v.v = static_cast<float>(band) / kBands;
            vertices.push_back(v);
        }
    }
    // Clockwise seen from outside, as the blocks are; at the poles, where a quad's top or bottom edge is one
    // point, only its other triangle.
    for (int32_t band = 0; band < kBands; ++band)
    {
        for (int32_t segment = 0; segment < kSegments; ++segment)
        {
            const int32_t top = band * (kSegments + 1) + segment;
            const int32_t bottom = top + kSegments + 1;
            if (band != 0)
                indices.insert(indices.end(), {top, top + 1, bottom});
            if (band != kBands - 1)
                indices.insert(indices.end(), {top + 1, bottom + 1, bottom});
        }
    }
    qxMeshData mesh = SampleBlockMesh(vertices, indices, u"qxVolume.QXS", u"Volume.QXT", false);
    mesh.groups[0].box = {{0, 0, 0}, {1.0f, 1.0f, 1.0f}};
    return mesh;
}

qxMeshData SampleSkyMesh()
{
    std::vector<qxSkinVertex> vertices;
    std::vector<int32_t> indices;
    const qxBox box{{0, 0, 0}, {100.0f, 100.0f, 100.0f}};
    AddSampleBlock(box, 0, vertices, indices);
    // The texture's height runs from the zenith (v 0) through the horizon at the eye's height (v 0.5) down.
    for (qxSkinVertex& v : vertices)
    {
        v.u = 0.5f;
        v.v = 0.5f - 0.5f * v.position.y / box.halfExtents.y;
    }
    qxMeshData mesh = SampleBlockMesh(vertices, indices, u"qxSky.QXS", u"SkyDome.QXT", false);
    mesh.groups[0].box = box;
    return mesh;
}

qxMeshData SampleBodyMesh()
{
    std::vector<qxSkinVertex> vertices;
    std::vector<int32_t> indices;
    AddSampleBlock({{0, 0.5f, 0}, {0.25f, 0.5f, 0.25f}}, 0, vertices, indices);
    AddSampleBlock({{0, 1.5f, 0}, {0.25f, 0.5f, 0.25f}}, 1, vertices, indices);
    return SampleBlockMesh(vertices, indices, u"QXSKIN.QXS", u"Body.QXT", true);
}

std::vector<qxBone> SampleBodyBones()
{
    // The top-level bone only anchors the tree: the animated root is its first child.
    qxBone top;
    top.name = u"Body";
    top.head = {0, 0, 0};
    top.tail = {0, 0, 0.1f};
    top.matrixIndex = 2;
    qxBone lower;
    lower.name = u"Hips";
    lower.head = {0, 0, 0};
    lower.tail = {0, 1, 0};
    lower.matrixIndex = 0;
    qxBone upper;
    upper.name = u"Chest";
    upper.head = {0, 1, 0};
    upper.tail = {0, 2, 0};
    upper.matrixIndex = 1;
    lower.children.push_back(upper);
    top.children.push_back(lower);
    return {top};
}

std::vector<qxString> SampleBodyAnimationBones()
{
    return {u"Hips", u"Chest"};
}

std::vector<qxAnimKey> SampleBodyAnimation(int32_t which)
{
    // 0: a walk that carries the hips forward and sways the chest; 1: a wave that bends the chest.
    std::vector<qxAnimKey> keys;
    const int32_t count = which == 0 ? 3 : 2;
    for (int32_t k = 0; k < count; ++k)
    {
        qxAnimKey& key = keys.emplace_back();
        key.duration = which == 0 ? 0.5f : 1.0f;
        qxQuaternion sway;
        sway.RotateAxisPost({0, 0, 1}, (which == 0 ? 0.2f : 0.6f) * static_cast<float>(k % 2));
        key.poses.push_back({{0, 0, which == 0 ? 0.5f * static_cast<float>(k) : 0.0f}, {}});
        key.poses.push_back({{0, 0, 0}, sway});
    }
    return keys;
}

namespace
{

// Blocks of one texture, each drawn by a node of its own at its place (the blocks are about the node).
qxMeshData SampleNodeBlocks(const std::vector<std::tuple<const char16_t*, qxVector3, qxBox>>& parts,
                            const qxString& texture)
{
    std::vector<qxSkinVertex> vertices;
    std::vector<int32_t> indices;
    std::vector<std::pair<qxRange, qxRange>> ranges;
    for (const auto& part : parts)
    {
        const auto firstVertex = static_cast<int32_t>(vertices.size());
        const auto firstIndex = static_cast<int32_t>(indices.size());
        AddSampleBlock(std::get<2>(part), 0, vertices, indices);
        ranges.push_back({{firstVertex, static_cast<int32_t>(vertices.size()) - firstVertex},
                          {firstIndex, static_cast<int32_t>(indices.size()) - firstIndex}});
    }
    qxMeshData mesh = SampleBlockMesh(vertices, indices, u"qxMesh.QXS", texture, false);
    mesh.groups.clear();
    mesh.nodes.clear();
    for (size_t i = 0; i < parts.size(); ++i)
    {
        qxMeshGroupData& group = mesh.groups.emplace_back();
        group.box = std::get<2>(parts[i]);
        group.batches.push_back({0, 0, ranges[i].first, ranges[i].second});
        qxMeshNode& node = mesh.nodes.emplace_back();
        node.name = std::get<0>(parts[i]);
        node.position = std::get<1>(parts[i]);
        node.group = static_cast<int32_t>(i);
    }
    return mesh;
}

// The bosses: the chopper, nose along -z, with its main rotor above and its tail rotor on the tail's side (the
// parts it turns by name), and the boulder, a block as tall as the radius it rolls with.
bool WriteSampleBossModels()
{
    const qxMeshData chopper =
        SampleNodeBlocks({{u"Root", {0.0f, 0.0f, 0.0f}, {{0.0f, 0.0f, 0.0f}, {12.0f, 10.0f, 30.0f}}},
                          {u"Heli blades [main]", {0.0f, 12.0f, 0.0f}, {{0.0f, 0.0f, 0.0f}, {40.0f, 0.5f, 3.0f}}},
                          {u"Heli blades [back]", {3.0f, 4.0f, 40.0f}, {{0.0f, 0.0f, 0.0f}, {0.5f, 8.0f, 1.5f}}}},
                         u"Chopper.QXT");
    const qxMeshData boulder = SampleNodeBlocks(
        {{u"Root", {0.0f, 0.0f, 0.0f}, {{0.0f, 0.0f, 0.0f}, {30.0f, 30.0f, 30.0f}}}}, u"RockEffect.QXT");
    return WriteSampleFile(u"Models\\Chopper.QXM", SampleMeshBytes(chopper, 4)) &&
           WriteSampleFile(u"Models\\Boulder.QXM", SampleMeshBytes(boulder, 4));
}

} // namespace

bool WriteSampleModels()
{
    std::error_code error;
    for (const char* folder : {"Models", "Pedestrians/Sample"})
    {
        std::filesystem::create_directories(folder, error);
        if (error)
            return false;
    }
    // The game world's debug and occlusion boxes draw the same unit box, which also takes the sun's
    // visibility query unseen; the city's gliding deco object ("A") is a box too. The sky is a box around the eye
    // textured from the sky's folder, seen from inside and drawn first without depth (the world draws it at a tenth of
    // its size, well beyond the near plane).
    qxMeshData sky = SampleSkyMesh();
    if (!WriteSampleFile(u"Models\\Box.QXM", SampleMeshBytes(SampleBoxMesh(), 4)) ||
        !WriteSampleFile(u"Models\\UnitBox.QXM", SampleMeshBytes(SampleUnitBoxMesh(), 4)) ||
        !WriteSampleFile(u"Models\\A.QXM", SampleMeshBytes(SampleBoxMesh(), 4)) ||
        !WriteSampleFile(u"Models\\Sky.QXM", SampleMeshBytes(sky, 4)) ||
        !WriteSampleFile(u"Models\\Arrow.QXM", SampleMeshBytes(SampleArrowMesh(), 4)) ||
        !WriteSampleFile(u"Models\\Marker.QXM", SampleMeshBytes(SampleArrowMesh(kSampleMarkerScale), 4)) ||
        !WriteSampleFile(u"Models\\UnitSphere.QXM", SampleMeshBytes(SampleUnitSphereMesh(), 4)))
        return false;
    // Explosions: the shock wave is a flat plate the size of a small ring, which the explosion scales out
    // to its blast; the rock debris two small stones of different shapes.
    {
        std::vector<qxSkinVertex> vertices;
        std::vector<int32_t> indices;
        AddSampleBlock({{0.0f, 0.0f, 0.0f}, {5.0f, 0.01f, 5.0f}}, 0, vertices, indices);
        if (!WriteSampleFile(
                u"Models\\Shockwave.QXM",
                SampleMeshBytes(SampleBlockMesh(vertices, indices, u"qxShockwave.QXS", u"Shockwave.QXT", false), 4)))
            return false;
    }
    // The flame thrower's blade: a long flat tongue reaching forward (-z) from the mount, drawn additively and
    // faded by "AlphaFader"; its box is also the size of the burning box at each mount.
    {
        const qxBox blade{{0.0f, 0.0f, -15.0f}, {3.0f, 3.0f, 15.0f}};
        std::vector<qxSkinVertex> vertices;
        std::vector<int32_t> indices;
        AddSampleBlock(blade, 0, vertices, indices);
        qxMeshData mesh = SampleBlockMesh(vertices, indices, u"qxShockwave.QXS", u"FireBlade.QXT", false);
        mesh.groups[0].box = blade;
        if (!WriteSampleFile(u"Models\\FireBlade.QXM", SampleMeshBytes(mesh, 4)))
            return false;
    }
    for (const auto& [name, halfExtents] : {std::pair{u"Models\\Debris1.QXM", qxVector3(1.5f, 1.0f, 1.2f)},
                                            {u"Models\\Debris2.QXM", qxVector3(0.8f, 1.4f, 0.9f)}})
    {
        std::vector<qxSkinVertex> vertices;
        std::vector<int32_t> indices;
        AddSampleBlock({{0.0f, 0.0f, 0.0f}, halfExtents}, 0, vertices, indices);
        if (!WriteSampleFile(
                name, SampleMeshBytes(SampleBlockMesh(vertices, indices, u"qxMesh.QXS", u"RockEffect.QXT", false), 4)))
            return false;
    }
    // Projectiles: a grenade and a flat mine, and the missile and rocket as long blocks along +z (their flight
    // direction), drawn with the textures of the boxes and the rocks.
    for (const auto& [name, halfExtents, texture] :
         {std::tuple{u"Models\\Grenade.QXM", qxVector3(2.0f, 2.0f, 3.0f), u"Chopper.QXT"},
          {u"Models\\Mine.QXM", qxVector3(3.0f, 1.0f, 3.0f), u"Metal.QXT"},
          {u"Models\\HMissile.QXM", qxVector3(1.5f, 1.5f, 6.0f), u"Missile.QXT"},
          {u"Models\\Rocket.QXM", qxVector3(1.0f, 1.0f, 5.0f), u"Missile.QXT"}})
    {
        std::vector<qxSkinVertex> vertices;
        std::vector<int32_t> indices;
        AddSampleBlock({{0.0f, 0.0f, 0.0f}, halfExtents}, 0, vertices, indices);
        if (!WriteSampleFile(name,
                             SampleMeshBytes(SampleBlockMesh(vertices, indices, u"qxMesh.QXS", texture, false), 4)))
            return false;
    }
    // Bullets: the tracer's streak is a long thin rod along its forward axis (+z), drawn from its middle; a
    // spent shell a small brass cylinder's box.
    for (const auto& [name, halfExtents, shader, texture] :
         {std::tuple{u"Models\\Bullet_Trail.QXM", qxVector3(0.6f, 0.6f, 60.0f), u"qxTracer.QXS", u"Tracer.QXT"},
          {u"Models\\Shell.QXM", qxVector3(0.5f, 0.5f, 1.5f), u"qxUnlitMesh.QXS", u"Brass.QXT"}})
    {
        std::vector<qxSkinVertex> vertices;
        std::vector<int32_t> indices;
        AddSampleBlock({{0.0f, 0.0f, 0.0f}, halfExtents}, 0, vertices, indices);
        if (!WriteSampleFile(name, SampleMeshBytes(SampleBlockMesh(vertices, indices, shader, texture, false), 4)))
            return false;
    }
    // The car's chain gun, pointing along -z: a housing, the barrels that turn about the gun's axis (node
    // "vulcan_rotate") and the muzzle flame in front of them (node "vulcan_flame"), one group each.
    const qxMeshData gun =
        SampleNodeBlocks({{u"Root", {0.0f, 0.0f, 0.0f}, {{0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 4.0f}}},
                          {u"vulcan_rotate", {0.0f, 0.0f, -4.0f}, {{0.0f, 0.0f, -6.0f}, {1.0f, 1.0f, 6.0f}}},
                          {u"vulcan_flame", {0.0f, 0.0f, -16.0f}, {{0.0f, 0.0f, -2.0f}, {1.5f, 1.5f, 2.0f}}}},
                         u"Metal.QXT");
    if (!WriteSampleFile(u"Models\\Chaingun.QXM", SampleMeshBytes(gun, 4)))
        return false;
    if (!WriteSampleBossModels())
        return false;
    // The renderer's sample body, which is also a small pedestrian type: its walk, and the wave that stands in
    // for the other moves a type must have.
    const qxString path(u"Pedestrians\\Sample\\");
    if (!WriteSampleFile(path + u"Body.QXM", SampleMeshBytes(SampleBodyMesh(), 4)) ||
        !WriteSampleFile(path + u"Body.QXSK", SampleSkeletonBytes(SampleBodyBones(), 4)) ||
        !WriteSampleFile(path + u"Walk.QXA",
                         SampleAnimationBytes(SampleBodyAnimationBones(), SampleBodyAnimation(0), false)))
        return false;
    for (const char16_t* move : {u"Wave", u"Run", u"Jump", u"Hit", u"die_front", u"die_back", u"Idle"})
    {
        if (!WriteSampleFile(path + move + u".QXA",
                             SampleAnimationBytes(SampleBodyAnimationBones(), SampleBodyAnimation(1), false)))
            return false;
    }
    return true;
}
