// The world file "Maps\World.QXW" as records, its writer, and the sample city: a ground with roads, a few
// buildings, props that exercise every name rule, linked path graphs and spots, with its sky folder. Tests
// build their world fixtures from the same records.
#pragma once

#include "base/qxMath.h"
#include "base/qxString.h"
#include "core/qxVideoTypes.h"
#include "render/qxMeshData.h"

#include <cstdint>
#include <vector>

// A road node: its id, place and value, links (indices in its graph) and the index of its pair in graph B.
struct SampleRoadNode
{
    int32_t id = 0;
    qxVector3 position;
    float value = 1.0f;
    std::vector<int32_t> links;
    int32_t paired = 0;
};

// A walk or deco node (the target speed is written for deco nodes only).
struct SamplePathNode
{
    qxVector3 position;
    float targetSpeed = 0.0f;
    std::vector<int32_t> links;
};

struct SampleDecoObject
{
    int32_t letter = 0; // 0: "Models\A.QXM"
    std::vector<int32_t> path;
};

// A collision triangle and the static object it belongs to.
struct SampleTriangle
{
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    int32_t owner = 0;
};

struct SampleSubMesh
{
    int32_t bufferSet = -1; // -1: the dynamic pool
    int32_t material = -1;
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    int32_t firstIndex = 0;
    int32_t indexCount = 0;
};

struct SampleModel
{
    qxBox box{};
    int32_t flags = 0;
    std::vector<SampleSubMesh> subMeshes;
};

// A static object (physics kind and box are not written) or a named one.
struct SampleWorldObject
{
    qxString name;
    qxString second;
    qxVector3 position;
    qxQuaternion orientation;
    int32_t model = 0;
    int32_t physicsKind = 0;
    qxBox physicsBox{}; // half extents used; kinds other than 0 only
    int32_t behaviour = 0;
};

struct SampleWorld
{
    int32_t kind = 4;
    std::vector<qxVector3> collisionVertices;
    std::vector<SampleTriangle> collisionTriangles;
    qxBox bounds{};
    std::vector<SampleRoadNode> roadA;
    std::vector<SampleRoadNode> roadB;
    std::vector<SamplePathNode> walk;
    std::vector<SamplePathNode> deco;
    std::vector<SampleDecoObject> decoObjects;
    std::vector<qxVertexElement> poolElements;
    std::vector<uint8_t> poolVertices; // 32 bytes each
    std::vector<int32_t> poolIndices;
    std::vector<qxMeshBufferData> bufferSets;
    std::vector<qxMeshMaterialData> materials;
    std::vector<SampleModel> models;
    std::vector<SampleWorldObject> staticObjects;
    std::vector<SampleWorldObject> namedObjects;
    std::vector<qxHelperPoint> spots;
};

// The sections of the file in their order, one per loading step.
enum class SampleWorldSection
{
    Header,
    Collision,
    PathGraphs,
    RenderGeometry,
    Materials,
    Models,
    StaticObjects,
    NamedObjects,
    Spots,
    Count,
};

// The file's bytes; sectionEnds (when given) receives the offset where each section ends.
std::vector<uint8_t> SampleWorldBytes(const SampleWorld& world, std::vector<int32_t>* sectionEnds = nullptr);

// The smallest world that loads and draws: a 2000 x 2000 ground of two triangles, owned by the static object
// "GROUND", with one buffer set, one material ("qxMesh.QXS" on "Ground.QXT"), one model and road graphs of
// four nodes.
SampleWorld SampleMinimalWorld();
// The sample city with blocks x blocks buildings: roads, buildings, a row of houses along every edge of the
// ground that no car gets past, a hidden static blocker, and named
// objects for every rule (a wooden barrel drawn from the dynamic pool, a lamp with a ground glow and one with
// a flare, a traffic-light group of two states, a bonus, a hidden wall, water, falling leaves, a cone),
// road graphs A and B alike (SampleStreetGraph), a walk ring, a deco ring with one deco object, and spots (two
// ambient sounds, two drop points, a parked car and a hooker).
// Without edges, the streets run off the ground's edge (the cars' tests drive to the end of a street and beyond).
SampleWorld SampleCity(int32_t blocks, bool edges = true);

// The city's road graph: two one-way lanes along each street at the given lines (the streets along x at z = line,
// those along z at x = line) of a city halfWidth from its middle to its edge, nodes a short way apart, linked through
// every crossing (straight on and both turns) and round at each dead end; ids from 1, each node its own pair.
std::vector<SampleRoadNode> SampleStreetGraph(const std::vector<float>& lines, float halfWidth);

// The mini-map's picture of that city (128 x 128): streets, buildings and the water, seen from above.
class SamplePicture;
SamplePicture SampleCityMap(int32_t blocks);

// "Maps\World.QXW" (the city of four by four blocks), "Textures\Map.QXT" (its mini-map) and the sky folder
// "Skies\Sample" with "Flare.ZKS", "Lighting.ZKS", "DynamicLighting.ZKS" and "CarLights.ZKS".
bool WriteSampleWorld();
