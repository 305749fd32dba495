// The world file's writer and the sample city.
#include "tools/SampleWorld.h"

#include "tools/SampleModels.h"
#include "tools/SamplePicture.h"

#include "base/qxFileWriter.h"
#include "base/qxFormat.h"
#include "base/qxMemoryWriter.h"
#include "world/qxEnvironment.h"

#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

namespace
{

// Every block of the city is this wide; its building takes the middle, the rest is street.
constexpr float kBlockSize = 500.0f;
constexpr float kBuildingHalfWidth = 150.0f;
constexpr float kBuildingHalfHeights[3] = {50.0f, 90.0f, 130.0f};
constexpr float kRoadHalfWidth = 50.0f;
constexpr float kCityHalfHeight = 200.0f;
// The row of houses that closes the city on every side: its street fronts stand this far inside the ground's edge,
// as tall as the facade's four storeys, so that no car leaves the city and every street ends at a house.
constexpr float kEdgeDepth = 20.0f;
constexpr float kEdgeHeight = 180.0f;

// Models of the city, by index.
enum : int32_t
{
    kGroundModel,
    kRoadModel,
    kBuildingModel, // three heights
    kBarrelModel = kBuildingModel + 3,
    kLampModel,
    kTrafficLightModel,
    kCrateModel,
    kWallModel,
    kWaterModel,
    kLeavesModel,
    kCrossRoadModel,  // the streets along z, broken at the crossings the streets along x take
    kEdgeModel,       // the city's edge along x, the whole ground's width
    kEdgeAcrossModel, // along z, between the two along x
};

// Materials of the city.
enum : int32_t
{
    kGroundMaterial,
    kRoadMaterial,
    kBuildingMaterial,
    kPropMaterial,
    kWaterMaterial,
    kLeafMaterial,
    kRoofMaterial,
    kBrickMaterial, // the second and third heights' facades
    kOfficeMaterial,
};

void WriteRoadGraph(qxWriter& out, const std::vector<SampleRoadNode>& nodes)
{
    out.WriteInt(static_cast<int32_t>(nodes.size()));
    for (const SampleRoadNode& node : nodes)
    {
        out.WriteInt(node.id);
        WriteVector3(out, node.position);
        out.WriteFloat(node.value);
        out.WriteInt(static_cast<int32_t>(node.links.size()));
        for (const int32_t link : node.links)
            out.WriteInt(link);
        out.WriteInt(node.paired);
    }
}

void WritePathGraph(qxWriter& out, const std::vector<SamplePathNode>& nodes, bool withSpeed)
{
    out.WriteInt(static_cast<int32_t>(nodes.size()));
    for (const SamplePathNode& node : nodes)
    {
        WriteVector3(out, node.position);
        if (withSpeed)
            out.WriteFloat(node.targetSpeed);
        out.WriteInt(static_cast<int32_t>(node.links.size()));
        for (const int32_t link : node.links)
            out.WriteInt(link);
    }
}

void WriteObject(qxWriter& out, const SampleWorldObject& object, bool named)
{
    out.WriteString(object.name);
    out.WriteString(object.second);
    WriteVector3(out, object.position);
    WriteQuaternion(out, object.orientation);
    out.Skip(12);
    out.WriteInt(object.model);
    if (!named)
    {
        out.Skip(8);
        return;
    }
    out.WriteInt(object.physicsKind);
    if (object.physicsKind != 0)
    {
        WriteVector3(out, object.physicsBox.centre);
        WriteVector3(out, object.physicsBox.halfExtents);
        out.WriteInt(object.behaviour);
    }
}

// Walk nodes around a block: four to a side of the square kPavementHalfWidth from its centre.
constexpr int32_t kPavementNodes = 16;
constexpr float kPavementHalfWidth = 175.0f;

// The k-th pavement node from a block's centre, going round the square from its (-x, -z) corner.
qxVector3 PavementPoint(int32_t k)
{
    const float step = 2.0f * kPavementHalfWidth / 4.0f;
    const float along = -kPavementHalfWidth + step * static_cast<float>(k % 4);
    switch (k / 4)
    {
    case 0:
        return {along, 0, -kPavementHalfWidth};
    case 1:
        return {kPavementHalfWidth, 0, along};
    case 2:
        return {-along, 0, kPavementHalfWidth};
    default:
        return {-kPavementHalfWidth, 0, -along};
    }
}

// A ring of nodes, each linked to the one before and the one after it.
std::vector<int32_t> RingLinks(int32_t index, int32_t count)
{
    return {(index + count - 1) % count, (index + 1) % count};
}

// The faces of a box on the ground (no bottom) as collision triangles, wound so that (b - a) x (c - a)
// points out of the box.
void AddBoxCollision(SampleWorld& world, const qxBox& box, int32_t owner)
{
    const qxVector3& c = box.centre;
    const qxVector3& h = box.halfExtents;
    const qxVector3 normals[5] = {{0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const qxVector3& n : normals)
    {
        const qxVector3 a = n.y != 0.0f ? qxVector3{1, 0, 0} : qxVector3{0, 1, 0};
        const qxVector3 b = n.Cross(a);
        const int32_t first = static_cast<int32_t>(world.collisionVertices.size());
        for (const auto& corner : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}})
        {
            const qxVector3 unit = n + a * corner.first + b * corner.second;
            world.collisionVertices.push_back(c + qxVector3{unit.x * h.x, unit.y * h.y, unit.z * h.z});
        }
        const qxVector3& v0 = world.collisionVertices[static_cast<size_t>(first)];
        const qxVector3& v1 = world.collisionVertices[static_cast<size_t>(first + 1)];
        const qxVector3& v2 = world.collisionVertices[static_cast<size_t>(first + 2)];
        const bool outward = (v1 - v0).Cross(v2 - v0).Dot(n) > 0.0f;
        if (outward)
        {
            world.collisionTriangles.push_back({first, first + 1, first + 2, owner});
            world.collisionTriangles.push_back({first, first + 2, first + 3, owner});
        }
        else
        {
            world.collisionTriangles.push_back({first, first + 2, first + 1, owner});
            world.collisionTriangles.push_back({first, first + 3, first + 2, owner});
        }
    }
}

// A flat quad at height y of the half size, its texture repeated every `tile` units, appended to the lists.
void AddQuad(float halfX, float halfZ, float y, float tile, std::vector<qxSkinVertex>& vertices,
             std::vector<int32_t>& indices)
{
    const int32_t first = static_cast<int32_t>(vertices.size());
    for (const auto& corner : {std::pair{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}})
    {
        qxSkinVertex v;
        v.position = {corner.first * halfX, y, corner.second * halfZ};
        v.normal = {0, 1, 0};
        v.u = (corner.first + 1.0f) * halfX / tile;
        v.v = (corner.second + 1.0f) * halfZ / tile;
        vertices.push_back(v);
    }
    for (const int32_t i : {0, 1, 2, 0, 2, 3})
        indices.push_back(first + i);
}

// A flat rectangle [x0, x1] x [z0, z1] at height y, with its texture coordinates at the corners (u along x,
// v along z), appended to the lists.
void AddPatch(float x0, float x1, float z0, float z1, float y, float u0, float u1, float v0, float v1,
              std::vector<qxSkinVertex>& vertices, std::vector<int32_t>& indices)
{
    const int32_t first = static_cast<int32_t>(vertices.size());
    const float xs[4] = {x0, x0, x1, x1};
    const float zs[4] = {z0, z1, z1, z0};
    const float us[4] = {u0, u0, u1, u1};
    const float vs[4] = {v0, v1, v1, v0};
    for (int32_t k = 0; k < 4; ++k)
    {
        qxSkinVertex v;
        v.position = {xs[k], y, zs[k]};
        v.normal = {0, 1, 0};
        v.u = us[k];
        v.v = vs[k];
        vertices.push_back(v);
    }
    for (const int32_t i : {0, 1, 2, 0, 2, 3})
        indices.push_back(first + i);
}

// A street along x of the city's length, on the ground, with its lane marks running along it; it leaves
// out the crossings at the given x (where the streets along x lie) or, with crossings, covers them with plain
// asphalt.
void AddStreet(float halfLength, const std::vector<float>& breaks, bool crossings, std::vector<qxSkinVertex>& vertices,
               std::vector<int32_t>& indices)
{
    constexpr float kTile = 100.0f;
    float from = -halfLength;
    std::vector<float> ends = breaks;
    ends.push_back(halfLength + kRoadHalfWidth);
    for (const float at : ends)
    {
        const float to = at - kRoadHalfWidth;
        if (to > from)
            AddPatch(from, to, -kRoadHalfWidth, kRoadHalfWidth, 0.0f, from / kTile, to / kTile, 0.0f, 1.0f, vertices,
                     indices);
        if (crossings && at < halfLength)
            AddPatch(at - kRoadHalfWidth, at + kRoadHalfWidth, -kRoadHalfWidth, kRoadHalfWidth, 0.0f, 0.6f, 0.9f, 0.22f,
                     0.42f, vertices, indices);
        from = at + kRoadHalfWidth;
    }
}

// A building's four walls (storeys of 45 units, bays of 60 counted from the roof and from each wall's edge, so
// that the facade's four by four windows fit whole on a side of 240) and its roof, appended: walls first, then the
// roof.
void AddBuilding(float halfX, float halfZ, float height, std::vector<qxSkinVertex>& vertices,
                 std::vector<int32_t>& indices)
{
    constexpr float kFacadeWidth = 240.0f;
    constexpr float kFacadeHeight = 180.0f;
    const qxVector3 normals[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const qxVector3& n : normals)
    {
        // Along the wall, seen from outside, left to right.
        const qxVector3 along = qxVector3{0, 1, 0}.Cross(n);
        const float out = n.x != 0.0f ? halfX : halfZ;
        const float halfLength = n.x != 0.0f ? halfZ : halfX;
        const int32_t first = static_cast<int32_t>(vertices.size());
        const float corners[4][2] = {{-1, 0}, {-1, 1}, {1, 1}, {1, 0}};
        for (const auto& c : corners)
        {
            qxSkinVertex v;
            v.position = n * out + along * (c[0] * halfLength) + qxVector3{0, c[1] * height, 0};
            v.normal = n;
            v.u = (c[0] + 1.0f) * halfLength / kFacadeWidth;
            v.v = (1.0f - c[1]) * height / kFacadeHeight;
            vertices.push_back(v);
        }
        // Clockwise seen from outside, as the blocks are.
        const qxVector3 e1 =
            vertices[static_cast<size_t>(first + 1)].position - vertices[static_cast<size_t>(first)].position;
        const qxVector3 e2 =
            vertices[static_cast<size_t>(first + 2)].position - vertices[static_cast<size_t>(first)].position;
        if (e1.Cross(e2).Dot(n) > 0.0f)
            indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        else
            indices.insert(indices.end(), {first, first + 2, first + 1, first, first + 3, first + 2});
    }
    constexpr float kRoofTile = 100.0f;
    AddPatch(-halfX, halfX, -halfZ, halfZ, height, 0.0f, 2.0f * halfX / kRoofTile, 0.0f, 2.0f * halfZ / kRoofTile,
             vertices, indices);
}

qxMeshBufferData LitBufferSet(const std::vector<qxSkinVertex>& vertices, const std::vector<int32_t>& indices)
{
    qxMeshBufferData set;
    set.elements = SampleLitElements();
    set.vertexCount = static_cast<int32_t>(vertices.size());
    qxMeshStreamData& stream = set.streams.emplace_back();
    stream.stride = 32;
    stream.bytes = SampleLitVertexBytes(vertices);
    set.indices = indices;
    return set;
}

// A sub-mesh over one block of 24 vertices and 36 indices, the n-th of its buffer set.
SampleSubMesh BlockSubMesh(int32_t set, int32_t material, int32_t n)
{
    return {set, material, 24 * n, 24, 36 * n, 36};
}

SampleWorldObject Named(const char16_t* name, const char16_t* second, qxVector3 position, int32_t model, int32_t kind,
                        const qxBox& box, int32_t behaviour = 0)
{
    SampleWorldObject object;
    object.name = name;
    object.second = second;
    object.position = position;
    object.model = model;
    object.physicsKind = kind;
    object.physicsBox = box;
    object.behaviour = behaviour;
    return object;
}

} // namespace

std::vector<uint8_t> SampleWorldBytes(const SampleWorld& world, std::vector<int32_t>* sectionEnds)
{
    qxMemoryWriter out;
    const auto endSection = [&] {
        if (sectionEnds != nullptr)
            sectionEnds->push_back(out.Tell());
    };
    out.Write("QX2", 3);
    out.WriteInt(1);
    out.WriteInt(world.kind);
    out.WriteInt(0);
    endSection();

    out.WriteInt(static_cast<int32_t>(world.collisionVertices.size()));
    for (const qxVector3& vertex : world.collisionVertices)
        WriteVector3(out, vertex);
    out.WriteInt(static_cast<int32_t>(world.collisionTriangles.size()));
    for (const SampleTriangle& triangle : world.collisionTriangles)
    {
        for (const int32_t value : {triangle.a, triangle.b, triangle.c, triangle.owner})
            out.WriteInt(value);
    }
    WriteVector3(out, world.bounds.centre);
    WriteVector3(out, world.bounds.halfExtents);
    endSection();

    WriteRoadGraph(out, world.roadA);
    WriteRoadGraph(out, world.roadB);
    WritePathGraph(out, world.walk, false);
    WritePathGraph(out, world.deco, true);
    out.WriteInt(static_cast<int32_t>(world.decoObjects.size()));
    for (const SampleDecoObject& deco : world.decoObjects)
    {
        out.WriteInt(deco.letter);
        out.WriteInt(static_cast<int32_t>(deco.path.size()));
        for (const int32_t node : deco.path)
            out.WriteInt(node);
    }
    endSection();

    out.WriteInt(static_cast<int32_t>(world.poolElements.size()));
    for (const qxVertexElement& element : world.poolElements)
        WriteVertexElement(out, element);
    out.WriteInt(static_cast<int32_t>(world.poolVertices.size() / 32));
    out.Write(world.poolVertices.data(), static_cast<int32_t>(world.poolVertices.size()));
    out.WriteInt(static_cast<int32_t>(world.poolIndices.size()));
    for (const int32_t index : world.poolIndices)
        out.WriteInt(index);
    out.WriteInt(static_cast<int32_t>(world.bufferSets.size()));
    for (const qxMeshBufferData& set : world.bufferSets)
        WriteBufferSet(out, set);
    endSection();

    out.WriteInt(static_cast<int32_t>(world.materials.size()));
    for (const qxMeshMaterialData& material : world.materials)
        WriteMaterial(out, material);
    endSection();

    out.WriteInt(static_cast<int32_t>(world.models.size()));
    for (const SampleModel& model : world.models)
    {
        WriteVector3(out, model.box.centre);
        WriteVector3(out, model.box.halfExtents);
        out.WriteInt(model.flags);
        out.WriteInt(static_cast<int32_t>(model.subMeshes.size()));
        for (const SampleSubMesh& sub : model.subMeshes)
        {
            for (const int32_t value :
                 {sub.bufferSet, sub.material, sub.firstVertex, sub.vertexCount, sub.firstIndex, sub.indexCount})
                out.WriteInt(value);
        }
    }
    endSection();

    out.WriteInt(static_cast<int32_t>(world.staticObjects.size()));
    for (const SampleWorldObject& object : world.staticObjects)
        WriteObject(out, object, false);
    endSection();

    out.WriteInt(static_cast<int32_t>(world.namedObjects.size()));
    for (const SampleWorldObject& object : world.namedObjects)
        WriteObject(out, object, true);
    endSection();

    out.WriteInt(static_cast<int32_t>(world.spots.size()));
    for (const qxHelperPoint& spot : world.spots)
    {
        out.WriteString(spot.name);
        WriteVector3(out, spot.position);
        WriteVector3(out, spot.second);
    }
    endSection();
    return out.Bytes();
}

SampleWorld SampleMinimalWorld()
{
    constexpr float w = 1000.0f;
    SampleWorld world;
    world.collisionVertices = {{-w, 0, -w}, {-w, 0, w}, {w, 0, w}, {w, 0, -w}};
    world.collisionTriangles = {{0, 1, 2, 0}, {0, 2, 3, 0}};
    world.bounds = {{0, 0, 0}, {w, 100, w}};
    const qxVector3 corners[4] = {{-500, 0, -500}, {-500, 0, 500}, {500, 0, 500}, {500, 0, -500}};
    for (int32_t i = 0; i < 4; ++i)
        world.roadA.push_back({i + 1, corners[i], 1.0f, RingLinks(i, 4), i});
    world.roadB = world.roadA;
    world.poolElements = SampleLitElements();

    std::vector<qxSkinVertex> vertices;
    std::vector<int32_t> indices;
    AddQuad(w, w, 0.0f, 100.0f, vertices, indices);
    world.bufferSets.push_back(LitBufferSet(vertices, indices));
    world.materials.push_back(SampleTexturedMaterial(u"qxWorld.QXS", u"Ground.QXT"));
    world.models.push_back({{{0, 0, 0}, {w, 0.5f, w}}, 0, {{0, 0, 0, 4, 0, 6}}});
    SampleWorldObject ground;
    ground.name = u"GROUND";
    world.staticObjects.push_back(ground);
    return world;
}

SampleWorld SampleCity(int32_t blocks, bool edges)
{
    const float w = kBlockSize * static_cast<float>(blocks) / 2.0f;
    SampleWorld world;
    world.bounds = {{0, 0, 0}, {w, kCityHalfHeight, w}};

    // Render geometry: ground and the streets (set 0), the three buildings (set 1), the props (set 2), and the
    // barrel in the dynamic pool. The streets along x take the crossings; those along z stop short of them.
    std::vector<float> lines;
    for (int32_t k = 1; k < blocks; ++k)
        lines.push_back(-w + kBlockSize * static_cast<float>(k));
    // The pavement covers each block up to the streets round it (the streets lie on the ground beside it, where
    // what lies on them, skid marks and shadows, shows).
    std::vector<qxSkinVertex> vertices;
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < blocks; ++i)
    {
        for (int32_t j = 0; j < blocks; ++j)
        {
            const auto side = [&](int32_t k, bool low) {
                const float at = -w + kBlockSize * static_cast<float>(low ? k : k + 1);
                const bool street = low ? k > 0 : k + 1 < blocks;
                return at + (street ? (low ? kRoadHalfWidth : -kRoadHalfWidth) : 0.0f);
            };
            const float x0 = side(i, true);
            const float x1 = side(i, false);
            const float z0 = side(j, true);
            const float z1 = side(j, false);
            AddPatch(x0, x1, z0, z1, 0.0f, x0 / 100.0f, x1 / 100.0f, z0 / 100.0f, z1 / 100.0f, vertices, indices);
        }
    }
    const SampleSubMesh pavement{
        0, kGroundMaterial, 0, static_cast<int32_t>(vertices.size()), 0, static_cast<int32_t>(indices.size())};
    const auto streetVertex = static_cast<int32_t>(vertices.size());
    const auto streetIndex = static_cast<int32_t>(indices.size());
    AddStreet(w, lines, true, vertices, indices);
    const auto crossVertex = static_cast<int32_t>(vertices.size());
    const auto crossIndex = static_cast<int32_t>(indices.size());
    AddStreet(w, lines, false, vertices, indices);
    const SampleSubMesh streets{0,           kRoadMaterial,           streetVertex, crossVertex - streetVertex,
                                streetIndex, crossIndex - streetIndex};
    const SampleSubMesh crossStreets{0,           kRoadMaterial,
                                     crossVertex, static_cast<int32_t>(vertices.size()) - crossVertex,
                                     crossIndex,  static_cast<int32_t>(indices.size()) - crossIndex};
    world.bufferSets.push_back(LitBufferSet(vertices, indices));
    vertices.clear();
    indices.clear();
    for (const float h : kBuildingHalfHeights)
        AddBuilding(kBuildingHalfWidth, kBuildingHalfWidth, 2.0f * h, vertices, indices);
    const qxVector3 edgeHalf{w, kEdgeHeight / 2.0f, kEdgeDepth / 2.0f};
    const qxVector3 edgeAcrossHalf{kEdgeDepth / 2.0f, kEdgeHeight / 2.0f, w - kEdgeDepth};
    AddBuilding(edgeHalf.x, edgeHalf.z, kEdgeHeight, vertices, indices);
    AddBuilding(edgeAcrossHalf.x, edgeAcrossHalf.z, kEdgeHeight, vertices, indices);
    world.bufferSets.push_back(LitBufferSet(vertices, indices));
    vertices.clear();
    indices.clear();
    const qxBox lampBox{{0, 15, 0}, {1.5f, 15, 1.5f}};
    const qxBox poleBox{{0, 8, 0}, {1, 8, 1}};
    const qxBox crateBox{{0, 5, 0}, {5, 5, 5}};
    const qxBox wallBox{{0, 20, 0}, {100, 20, 5}};
    for (const qxBox& box : {lampBox, poleBox, crateBox, wallBox})
        AddSampleBlock(box, 0, vertices, indices);
    AddQuad(100.0f, 100.0f, 0.2f, 50.0f, vertices, indices);
    // Two crossed cards of leaves.
    AddQuad(10.0f, 10.0f, 1.0f, 20.0f, vertices, indices);
    AddQuad(10.0f, 10.0f, 3.0f, 20.0f, vertices, indices);
    world.bufferSets.push_back(LitBufferSet(vertices, indices));
    vertices.clear();
    indices.clear();
    const qxBox barrelBox{{0, 6, 0}, {4, 6, 4}};
    AddSampleBlock(barrelBox, 0, vertices, indices);
    world.poolElements = SampleLitElements();
    world.poolVertices = SampleLitVertexBytes(vertices);
    world.poolIndices = indices;

    world.materials.push_back(SampleTexturedMaterial(u"qxWorld.QXS", u"Ground.QXT"));
    world.materials.push_back(SampleTexturedMaterial(u"qxWorld.QXS", u"Road.QXT"));
    qxMeshMaterialData& building =
        world.materials.emplace_back(SampleTexturedMaterial(u"qxWorld.QXS", u"Building.QXT"));
    // A parameter given by value: four bytes of a float.
    qxMaterialParam& shininess = building.params.emplace_back();
    shininess.name = u"Shininess";
    shininess.type = 0;
    const float half = 0.5f;
    shininess.data.assign(reinterpret_cast<const uint8_t*>(&half), reinterpret_cast<const uint8_t*>(&half) + 4);
    world.materials.push_back(SampleTexturedMaterial(u"qxWorld.QXS", u"Box.QXT"));
    world.materials.push_back(SampleTexturedMaterial(u"qxWorld.QXS", u"Water.QXT"));
    world.materials.push_back(SampleTexturedMaterial(u"QXDYNAMIC_LEAF.QXS", u"Leaf.QXT"));
    world.materials.push_back(SampleTexturedMaterial(u"qxWorld.QXS", u"Roof.QXT"));
    world.materials.push_back(SampleTexturedMaterial(u"qxWorld.QXS", u"Building2.QXT"));
    world.materials.push_back(SampleTexturedMaterial(u"qxWorld.QXS", u"Building3.QXT"));

    world.models.push_back({{{0, 0, 0}, {w, 0.5f, w}}, 0, {pavement}});
    world.models.push_back({{{0, 0, 0}, {w, 0.5f, kRoadHalfWidth}}, 0, {streets}});
    // Each building: its walls (20 vertices and 30 indices a building, walls first) and its roof.
    const int32_t facades[3] = {kBuildingMaterial, kBrickMaterial, kOfficeMaterial};
    for (int32_t i = 0; i < 3; ++i)
    {
        const float h = kBuildingHalfHeights[i];
        world.models.push_back(
            {{{0, h, 0}, {kBuildingHalfWidth, h, kBuildingHalfWidth}},
             0,
             {{1, facades[i], 20 * i, 16, 30 * i, 24}, {1, kRoofMaterial, 20 * i + 16, 4, 30 * i + 24, 6}}});
    }
    world.models.push_back({barrelBox, 0, {{-1, kPropMaterial, 0, 24, 0, 36}}});
    world.models.push_back({lampBox, 0, {BlockSubMesh(2, kPropMaterial, 0)}});
    world.models.push_back({poleBox, 0, {BlockSubMesh(2, kPropMaterial, 1)}});
    world.models.push_back({crateBox, 0, {BlockSubMesh(2, kPropMaterial, 2)}});
    world.models.push_back({wallBox, 0, {BlockSubMesh(2, kPropMaterial, 3)}});
    world.models.push_back({{{0, 0.2f, 0}, {100, 0.2f, 100}}, 0, {{2, kWaterMaterial, 96, 4, 144, 6}}});
    world.models.push_back({{{0, 2, 0}, {10, 1, 10}}, 0, {{2, kLeafMaterial, 100, 8, 150, 12}}});
    world.models.push_back({{{0, 0, 0}, {w, 0.5f, kRoadHalfWidth}}, 0, {crossStreets}});
    // The edge's two houses after the three buildings, in the same layout, brick-fronted.
    for (int32_t i = 3; i < 5; ++i)
    {
        const qxVector3& half = i == 3 ? edgeHalf : edgeAcrossHalf;
        world.models.push_back(
            {{{0, half.y, 0}, half},
             0,
             {{1, kBrickMaterial, 20 * i, 16, 30 * i, 24}, {1, kRoofMaterial, 20 * i + 16, 4, 30 * i + 24, 6}}});
    }

    // The ground (object 0, whose triangles drop points name "Main"), the streets between the blocks and the
    // buildings, each owning its collision faces.
    SampleWorldObject ground;
    ground.name = u"ROAD_Main";
    ground.model = kGroundModel;
    world.staticObjects.push_back(ground);
    world.collisionVertices = {{-w, 0, -w}, {-w, 0, w}, {w, 0, w}, {w, 0, -w}};
    world.collisionTriangles = {{0, 1, 2, 0}, {0, 2, 3, 0}};
    qxQuaternion across;
    across.RotateAxisPost({0, 1, 0}, 1.5707964f);
    for (int32_t k = 1; k < blocks; ++k)
    {
        const float line = -w + kBlockSize * static_cast<float>(k);
        for (const bool alongX : {true, false})
        {
            SampleWorldObject road;
            road.name = FormatString("ROAD_Street%d", static_cast<int32_t>(world.staticObjects.size()));
            road.model = alongX ? kRoadModel : kCrossRoadModel;
            road.position = alongX ? qxVector3{0, 0, line} : qxVector3{line, 0, 0};
            road.orientation = alongX ? qxQuaternion() : across;
            world.staticObjects.push_back(road);
        }
    }
    for (int32_t i = 0; i < blocks; ++i)
    {
        for (int32_t j = 0; j < blocks; ++j)
        {
            const int32_t height = (i + j) % 3;
            SampleWorldObject building;
            building.name = FormatString("Building%02d%02d", i, j);
            building.model = kBuildingModel + height;
            building.position = {-w + kBlockSize * (static_cast<float>(i) + 0.5f), 0,
                                 -w + kBlockSize * (static_cast<float>(j) + 0.5f)};
            const float h = kBuildingHalfHeights[height];
            AddBoxCollision(world,
                            {building.position + qxVector3{0, h, 0}, {kBuildingHalfWidth, h, kBuildingHalfWidth}},
                            static_cast<int32_t>(world.staticObjects.size()));
            world.staticObjects.push_back(building);
        }
    }
    // The edge, north, south, west and east, each owning its collision faces.
    for (int32_t side = 0; side < (edges ? 4 : 0); ++side)
    {
        const bool alongX = side < 2;
        const float at = (side % 2 == 0 ? -1.0f : 1.0f) * (w - kEdgeDepth / 2.0f);
        SampleWorldObject edge;
        edge.name = FormatString("CityEdge%d", side);
        edge.model = alongX ? kEdgeModel : kEdgeAcrossModel;
        edge.position = alongX ? qxVector3{0, 0, at} : qxVector3{at, 0, 0};
        const qxVector3& half = alongX ? edgeHalf : edgeAcrossHalf;
        AddBoxCollision(world, {edge.position + qxVector3{0, half.y, 0}, half},
                        static_cast<int32_t>(world.staticObjects.size()));
        world.staticObjects.push_back(edge);
    }
    SampleWorldObject blocker;
    blocker.name = u"NOVIS_Blocker";
    blocker.model = kWallModel;
    blocker.position = {0, 0, 400};
    world.staticObjects.push_back(blocker);

    // Every street's lanes, the same in both road graphs.
    world.roadA = SampleStreetGraph(lines, w);
    world.roadB = world.roadA;
    // The light of the crossing at the centre stops the lanes coming into it from the north and from the east, in
    // turn: its objects name the nodes before the crossing by their ids.
    const auto lightNode = [&world](const char* state, const qxVector3& before) {
        int32_t id = 0;
        for (const SampleRoadNode& node : world.roadA)
        {
            if ((node.position - before).LengthSq() < 1.0f)
                id = node.id;
        }
        return FormatString("TRAFFICLITE001STATE%sBOX%d", state, id);
    };
    const qxString fromNorth = lightNode("00", {25, 0, -75});
    const qxString fromEast = lightNode("01", {75, 0, 25});

    // Around the crossing at the centre: one named object per rule.
    world.namedObjects = {
        Named(u"DYNAMIC_BARREL_WOOD01", u"", {30, 0, 120}, kBarrelModel, 1, barrelBox, 2),
        Named(u"BULB01", u"-LIGHTDECAL", {-60, 0, 60}, kLampModel, 1, lampBox),
        Named(u"BULB02", u"-LIGHTFLARE", {60, 0, -60}, kLampModel, 1, lampBox),
        Named(fromNorth.c_str(), u"", {-60, 0, -60}, kTrafficLightModel, 1, poleBox),
        Named(fromEast.c_str(), u"", {60, 0, 60}, kTrafficLightModel, 1, poleBox),
        Named(u"BONUS_A1", u"", {0, 0, 200}, kCrateModel, 0, {}),
        Named(u"NOVIS_WALL", u"", {0, 0, -200}, kWallModel, 2, wallBox, 3),
        Named(u"WATER01", u"", {200, 0, 0}, kWaterModel, 4, {{0, 0.2f, 0}, {100, 0.2f, 100}}),
        Named(u"DYNAMIC_LEAF01", u"", {-200, 0, 0}, kLeavesModel, 3, {{0, 2, 0}, {10, 1, 10}}),
        Named(u"PION01", u"", {100, 0, 100}, kBarrelModel, 1, barrelBox),
    };

    for (int32_t i = 0; i < 4; ++i)
    {
        const float x = i == 0 || i == 3 ? -260.0f : 260.0f;
        const float z = i < 2 ? -260.0f : 260.0f;
        world.deco.push_back({{x * 1.5f, 60, z * 1.5f}, 20.0f, RingLinks(i, 4)});
    }
    // The pavements: a ring of walk nodes around every block, between its building and the streets.
    for (int32_t i = 0; i < blocks; ++i)
    {
        for (int32_t j = 0; j < blocks; ++j)
        {
            const qxVector3 centre{-w + kBlockSize * (static_cast<float>(i) + 0.5f), 0,
                                   -w + kBlockSize * (static_cast<float>(j) + 0.5f)};
            const int32_t first = static_cast<int32_t>(world.walk.size());
            for (int32_t k = 0; k < kPavementNodes; ++k)
            {
                std::vector<int32_t> links = RingLinks(k, kPavementNodes);
                for (int32_t& link : links)
                    link += first;
                world.walk.push_back({centre + PavementPoint(k), 0.0f, links});
            }
        }
    }
    world.decoObjects.push_back({0, {0, 1, 2, 3}});

    world.spots = {
        {u"SOUND_NIGHT_Crickets", {250, 0, 250}, {300, 0, 250}},
        {u"SOUND_Wind", {-250, 0, 250}, {-150, 0, 250}},
        {u"DROPPOINT", {0, 50, 30}, {0, 50, 40}},
        {u"DROPPOINT Home", {0, 50, -30}, {0, 50, -40}},
        // Parked cars at the kerbs near the player's start, noses along the helpers' second-to-first points.
        {u"PARKED_1", {-55, 0, -100}, {-55, 0, -80}},
        {u"PARKED_2", {55, 0, 380}, {55, 0, 400}},
        {u"PARKED_3", {-300, 0, 445}, {-320, 0, 445}},
        {u"HOOKER_1", {-250, 0, -250}, {-240, 0, -250}},
    };
    return world;
}

SamplePicture SampleCityMap(int32_t blocks)
{
    // The mini-map's picture covers the world's bounds: texel x runs from -w to w along x, texel y from w down
    // to -w along z, as the driver's HUD reads it.
    constexpr int32_t kSize = 128;
    const float w = kBlockSize * static_cast<float>(blocks) / 2.0f;
    SamplePicture map(kSize, kSize, {40, 46, 56});
    for (int32_t ty = 0; ty < kSize; ++ty)
    {
        for (int32_t tx = 0; tx < kSize; ++tx)
        {
            const float x = ((static_cast<float>(tx) + 0.5f) / kSize * 2.0f - 1.0f) * w;
            const float z = -((static_cast<float>(ty) + 0.5f) / kSize * 2.0f - 1.0f) * w;
            const float bx = std::fmod(x + w, kBlockSize) - kBlockSize / 2.0f;
            const float bz = std::fmod(z + w, kBlockSize) - kBlockSize / 2.0f;
            const bool street = std::fabs(bx) > kBlockSize / 2.0f - kRoadHalfWidth ||
                                std::fabs(bz) > kBlockSize / 2.0f - kRoadHalfWidth;
            const bool building = std::fabs(bx) < kBuildingHalfWidth && std::fabs(bz) < kBuildingHalfWidth;
            // The city's edge has no street beyond it.
            const bool edge = std::fabs(x) > w - kRoadHalfWidth || std::fabs(z) > w - kRoadHalfWidth;
            if (street && !edge)
                map.At(tx, ty) = {150, 154, 162};
            else if (building)
                map.At(tx, ty) = {92, 84, 78};
            if (std::fabs(x - 200.0f) < 100.0f && std::fabs(z) < 100.0f)
                map.At(tx, ty) = {50, 100, 150};
            if (std::fabs(x) > w - kEdgeDepth || std::fabs(z) > w - kEdgeDepth)
                map.At(tx, ty) = {92, 84, 78};
        }
    }
    return map;
}

namespace
{
// The sample mission's second sky: the sun lower, the light warmer and dimmer, an orange haze, and the cars'
// lights on.
bool WriteEveningSky(qxEnvLights lights, qxEnvFog fog)
{
    lights[0].intensity = 0.85f;
    lights[0].ambient = {0.5f, 0.4f, 0.42f, 1.0f};
    lights[0].diffuse = {1.0f, 0.62f, 0.4f, 1.0f};
    fog.range = 5000.0f;
    fog.colour = {0.8f, 0.5f, 0.35f, 1.0f};
    qxFileWriter flare(u"Skies\\Evening\\Flare.ZKS");
    qxLightingFile::WriteFlare(flare, {-0.72f, 0.25f, 0.64f});
    qxFileWriter lighting(u"Skies\\Evening\\Lighting.ZKS");
    qxLightingFile::WriteLighting(lighting, lights, fog);
    qxFileWriter dynamic(u"Skies\\Evening\\DynamicLighting.ZKS");
    qxLightingFile::WriteLighting(dynamic, lights, fog);
    qxFileWriter carLights(u"Skies\\Evening\\CarLights.ZKS");
    carLights.Write("QX2", 3);
    carLights.WriteInt(0);
    return flare.IsOpen() && lighting.IsOpen() && dynamic.IsOpen() && carLights.IsOpen();
}
} // namespace

bool WriteSampleWorld()
{
    std::error_code error;
    for (const char* folder : {"Maps", "Skies/Sample", "Skies/Evening"})
    {
        std::filesystem::create_directories(folder, error);
        if (error)
            return false;
    }
    const std::vector<uint8_t> city = SampleWorldBytes(SampleCity(4));
    qxFileWriter worldFile(u"Maps\\World.QXW");
    worldFile.Write(city.data(), static_cast<int32_t>(city.size()));
    {
        qxFileWriter map(u"Textures\\Map.QXT");
        const std::vector<uint8_t> bytes = SampleCityMap(4).Qxt(false);
        map.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        if (!map.IsOpen())
            return false;
    }

    // An evening: the sun low in the west behind a camera looking down -z (the start's view north), a warm light
    // from it and a bluish sky light. The world reads the direction towards the sun as the point (0, 0, 1) turned
    // by the light's vector undone: these turns give (-0.6, 0.45, 0.66). The light is the first one's alone: the
    // world adds up the three lights' ambient colours.
    qxEnvLights lights;
    qxQuaternion towardsSun;
    towardsSun.RotateAxisPost({1, 0, 0}, -2.54f);
    towardsSun.RotateAxisPost({0, 1, 0}, 2.5f);
    for (qxEnvLight& light : lights)
    {
        light.vector = towardsSun;
        light.intensity = 0.0f;
    }
    lights[0].intensity = 1.0f;
    lights[0].ambient = {0.56f, 0.6f, 0.74f, 1.0f};
    lights[0].diffuse = {1.0f, 0.82f, 0.6f, 1.0f};
    qxEnvFog fog;
    fog.range = 8000.0f;
    fog.colour = {0.6f, 0.7f, 0.8f, 1.0f};
    qxFileWriter flare(u"Skies\\Sample\\Flare.ZKS");
    qxLightingFile::WriteFlare(flare, {-0.6f, 0.45f, 0.66f});
    qxFileWriter lighting(u"Skies\\Sample\\Lighting.ZKS");
    qxLightingFile::WriteLighting(lighting, lights, fog);
    qxFileWriter dynamic(u"Skies\\Sample\\DynamicLighting.ZKS");
    qxLightingFile::WriteLighting(dynamic, lights, fog);
    // Its presence alone switches the cars' lights on.
    qxFileWriter carLights(u"Skies\\Sample\\CarLights.ZKS");
    carLights.Write("QX2", 3);
    carLights.WriteInt(0);
    if (!worldFile.IsOpen() || !flare.IsOpen() || !lighting.IsOpen() || !dynamic.IsOpen() || !carLights.IsOpen())
        return false;
    return WriteEveningSky(lights, fog);
}
