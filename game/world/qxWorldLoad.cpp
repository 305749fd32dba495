// The world file's nine loading steps: each reads the next section of "Maps\World.QXW" from the stream the
// first step opens and builds one part of the city. Counts are checked against what remains of the file
// before anything is sized by them, and every index against the array it indexes.
#include "world/qxWorld.h"

#include "base/qxFileSystem.h"
#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "base/qxStream.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxVideoDevice.h"
#include "effects/qxParticle.h"
#include "physics/qxPhysicsRay.h"
#include "physics/qxPhysicsSpace.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxCheckedReader.h"
#include "render/qxMeshReader.h"
#include "world/qxAmbientSound.h"
#include "world/qxDecoObject.h"
#include "world/qxDynamicObject.h"
#include "world/qxHitSoundExtension.h"
#include "world/qxLightExtension.h"
#include "world/qxTrafficLight.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorldGeometry.h"
#include "world/qxWorldGlobals.h"
#include "world/qxWorldHost.h"
#include "world/qxWorldNameRules.h"
#include "world/qxWorldProbes.h"
#include "world/qxWorldRender.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{

// LoadHeader compares the header's second integer with this and refuses the file on any other
// value.
constexpr int32_t kWorldKind = 4;
// A step handles at most this many records, then returns its progress and picks up from its
// counter at the next call. Materials get a far smaller batch because each of them asks the device
// for a shader and perhaps textures.
constexpr int32_t kMaterialsPerCall = 10;
constexpr int32_t kRecordsPerCall = 1000;

// The smallest size of each record, so that a count is checked against what remains of the file before
// anything is sized by it.
constexpr int64_t kVertexBytes = 12;
// Three vertex indices and an owner, four integers in all.
constexpr int64_t kTriangleBytes = 16;
// Five 4-byte values, the link count and the paired index: 20 + 4 + 4 = 28, for a node without
// links.
constexpr int64_t kMinRoadNodeBytes = 28;
// A position and a link count: 12 + 4.
constexpr int64_t kMinWalkNodeBytes = 16;
// Four floats and a link count: 16 + 4.
constexpr int64_t kMinDecoNodeBytes = 20;
// The model letter and the path's length, for an empty path.
constexpr int64_t kMinDecoObjectBytes = 8;
constexpr int64_t kElementBytes = 8;
constexpr int64_t kPoolVertexBytes = 32;
constexpr int64_t kIndexBytes = 4;
constexpr int64_t kMinBufferSetBytes = 16;
constexpr int64_t kMinMaterialBytes = 8;
// A box of six floats, the flags and the sub-mesh count: 24 + 4 + 4.
constexpr int64_t kMinModelBytes = 32;
constexpr int64_t kSubMeshBytes = 24;
// The fixed fields take 12 + 16 + 12 + 4 + 8 = 52 bytes, and the two strings at least 4 each.
constexpr int64_t kMinStaticObjectBytes = 60;
// The size of a fixed object with two empty strings. The other kinds carry a box and a behaviour
// besides, 28 bytes more, so the smallest record has to be counted without them.
constexpr int64_t kMinNamedObjectBytes = 56;
constexpr int64_t kMinSpotBytes = 28;

constexpr int32_t kWorldSpaceDepth = 4;
// ODE's quad tree divides its first two axes, x and y, but the city is spread over x and z with y up: a split
// at ground height would keep everything that stands on the ground in the top blocks, tested against all the
// rest. The space's y range is stretched so that the whole city lies inside its lowest blocks at every level,
// leaving the divisions to x.
qxBox SpaceBounds(const qxBox& city)
{
    // The stretched box keeps the city's bottom and grows upwards. With a centre at y 10, a half
    // height of 20 and depth 4, the half height becomes 320 and the centre 310, so the box runs
    // from -10 to 630. The 16 divisions of the deepest level are then 40 high, and the lowest, -10
    // to 30, is exactly the city.
    qxBox bounds = city;
    // IsBox lets a flat city through with a half height of zero; the floor of 1 keeps the space
    // from having no height.
    const float height = std::max(city.halfExtents.y, 1.0f);
    bounds.halfExtents.y = height * static_cast<float>(1 << kWorldSpaceDepth);
    bounds.centre.y = city.centre.y - height + bounds.halfExtents.y;
    return bounds;
}
// The named objects' quad tree is as deep as it takes for its deepest level to have a block for each named
// object, up to the deepest tree the space allows. A few objects in a deep tree would cost tens of thousands
// of empty blocks to make and to walk. The depth comes from the file alone, so every machine of a network
// game makes the same tree and meets its pairs in the same order.
int32_t ObjectSpaceDepth(int32_t objects)
{
    // A level has four times the blocks of the one above, so depth d gives 4^d. For 1000 objects
    // depth 4 is too small (256) and depth 5 is enough (1024), if kMaxDepth allows it. No objects,
    // or up to four, give depth 1. The shift is done in 64 bits so that a large depth can't
    // overflow it.
    int32_t depth = 1;
    while (depth < qxPhysicsSpace::kMaxDepth && (int64_t{1} << (2 * depth)) < objects)
        ++depth;
    return depth;
}
// ODE tests a pair when the category bits of one meet the collide bits of the other. Two loose
// objects meet (12 against all bits), and so do a loose and a still one (12 & 8). Two still
// objects have category 0 and are skipped, which keeps the standing furniture of the city from
// being tested against itself. Changing one mask means checking these pairs again.
constexpr uint32_t kObjectSpaceCategory = 8;
constexpr uint32_t kObjectSpaceCollide = 0x6C0;
constexpr uint32_t kLooseCategory = 12;
constexpr uint32_t kLooseCollide = 0xFFFFFFFFu;
constexpr uint32_t kStillCollide = 8;
// The collision box is one percent larger than the file's: a half extent of 2.0 becomes 2.02.
constexpr float kBoxGeomScale = 1.01f;

// Deco paths reach at most this node index, and must be longer than two entries.
constexpr int32_t kMaxDecoNode = 10000;
constexpr int32_t kMinDecoPath = 3;
// Letters are stored as 0 to 25, for the models A to Z.
constexpr int32_t kDecoModelLetters = 26;
// A crossing has a handful of states; the number in a name sizes the group's state list.
constexpr int32_t kMaxTrafficLightStates = 64;
// How far down a lamp looks for ground to put its light on. A lamp with no ground within reach
// gets no decal.
constexpr float kLampProbeLength = 1000.0f;
constexpr float kTrafficLightProbeLength = 100.0f;
// Kept squared, so that the pair loop can compare squared lengths and spare a square root for each
// pair.
constexpr float kLampNeighbourDistanceSq = 75.0f * 75.0f;
// A lamp with exactly this many neighbours keeps its glow; one more takes it away.
constexpr int32_t kMaxLampNeighbours = 3;
// The street lamps' flares come from the host's "StreetHalo.QXT" group.
constexpr int32_t kStreetHaloGroup = 4;
// The traffic lights' lamps share the car lights' halo ("Halo02.QXT").
constexpr int32_t kTrafficLightHaloGroup = 0;

// HitSoundEntry's result picks from the extensions made in this order, so reordering the names
// gives objects the wrong sounds.
constexpr const char16_t* kHitSoundNames[qxWorldGlobals::kHitSounds] = {
    u"Hit_Wood", u"Hit_Phone", u"Hit_Light", u"Hit_Park", u"Hit_Metal", u"Hit_Traffic", u"Hit_Leafs", u"Hit_Cone"};

const qxVector3 kDown(0.0f, -1.0f, 0.0f);

bool Finite(const qxVector3& v)
{
    // NaN and infinity are both turned away here, before such a value can spread through
    // placements, boxes and distances.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const qxQuaternion& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// A box whose values are numbers and whose half extents are not negative.
bool IsBox(const qxBox& box)
{
    // Zero extents pass, since a flat box is valid. Code that divides by an extent has to ask for
    // more than this, as LoadCollision does for x and z.
    const qxVector3& h = box.halfExtents;
    return Finite(box.centre) && Finite(h) && h.x >= 0.0f && h.y >= 0.0f && h.z >= 0.0f;
}

bool IsIndex(int32_t index, size_t count)
{
    return index >= 0 && static_cast<size_t>(index) < count;
}

bool IsRange(int32_t first, int32_t count, size_t size)
{
    // The sum is made in 64 bits: a first and a count of two thousand million each would wrap in
    // 32 and could pass. An empty range right at the end, first equal to size with a count of 0,
    // is accepted.
    return first >= 0 && count >= 0 && static_cast<int64_t>(first) + count <= static_cast<int64_t>(size);
}

// A node's links: their count, then indices into the same graph, read as one block into `scratch`; false when
// they are not all there or one names no node of the graph.
template <typename Graph> bool ReadLinks(qxCheckedReader& in, Graph& graph, int32_t node, std::vector<int32_t>& scratch)
{
    // Sized by a count checked against what remains of the file.
    scratch.resize(static_cast<size_t>(in.ReadCount(kIndexBytes)));
    // The buffer is shared by all the nodes of a graph, so its memory is reused from node to node;
    // its size is set anew for each.
    if (!in.ReadInts(scratch.data(), static_cast<int32_t>(scratch.size())))
        return false;
    graph[node].links.reserve(scratch.size());
    for (const int32_t link : scratch)
    {
        if (!graph.Link(node, link))
            return false;
    }
    return true;
}

// A graph of `count` nodes, each node's own fields (read by `readNode`) followed by its links.
template <typename Graph, typename ReadNode>
bool ReadGraph(qxCheckedReader& in, Graph& graph, int64_t minNodeBytes, ReadNode readNode)
{
    // All the nodes exist before the first is read, because a link may point forward to a node
    // whose own fields come later in the file.
    const int32_t count = in.ReadCount(minNodeBytes);
    graph.Reset(count);
    std::vector<int32_t> links;
    for (int32_t i = 0; i < count; ++i)
    {
        readNode(graph[i]);
        if (!ReadLinks(in, graph, i, links))
            return false;
    }
    // The fields read by readNode aren't checked one by one; this answers for them and for the
    // count.
    return !in.Failed();
}

// The steps that read records in batches: the progress of a call that handled a whole batch.
float BatchProgress(int32_t counter, int32_t count)
{
    // The result must stay below 1.0, which is what a finished step returns. The counter runs one
    // ahead of the records handled: after the first 1000 of 2500 it is 1001, giving 0.36. The
    // worst case is a count of exactly one batch, 10 materials with the counter at 11, which gives
    // 0.99. The count can't be zero here, as a whole batch was handled.
    return 0.9f * (static_cast<float>(counter) / static_cast<float>(count));
}

} // namespace

std::vector<qxLoadStep> qxWorld::LoadSteps()
{
    using Step = float (qxWorld::*)(int32_t&);
    // The order is that of the sections in the file and can't be changed. Later steps also rest on
    // earlier ones: models are checked against the buffer sets and materials, objects against the
    // models, and traffic lights look up the road graphs. Each step expects its counter to start
    // at 0.
    constexpr Step kSteps[] = {&qxWorld::LoadHeader,         &qxWorld::LoadCollision, &qxWorld::LoadPathGraphs,
                               &qxWorld::LoadRenderGeometry, &qxWorld::LoadMaterials, &qxWorld::LoadModels,
                               &qxWorld::LoadStaticObjects,  &qxWorld::LoadObjects,   &qxWorld::LoadSpots};
    std::vector<qxLoadStep> steps;
    for (const Step step : kSteps)
        steps.emplace_back([step](qxWorld& world, int32_t& counter) { return (world.*step)(counter); });
    return steps;
}

qxEntityManager& qxWorld::Scene() const
{
    return m_links.host->GetCityScene();
}

float qxWorld::Refuse(const char* what)
{
    // The caller must return at once with this result: everything loaded so far is destroyed here,
    // so references into the models, materials or objects are dead afterwards. The 1.0 ends the
    // current step, and the steps after it find no reader and end in the same way.
    LogPrint("%s is a damaged world (%s)", m_fileName, qxString(what));
    m_loadFailed = 1;
    ClearLoaded();
    return 1.0f;
}

void qxWorld::ClearLoaded()
{
    // The reader was built on the stream, so it goes first. The rest follows the same rule:
    // whatever holds a plain pointer is emptied before the owner of what it points to.
    m_reader.reset();
    m_stream.reset();
    // Entities first: the named objects' geoms leave their space, the lights their groups' lists.
    m_globals.lights.clear();
    // These are plain pointers to the groups that m_trafficLightGroups owns.
    m_globals.trafficLightGroups.clear();
    m_ambientSounds.clear();
    m_hookers.clear();
    // Pickups were placed with a reference to their named object, so they leave while those
    // objects still exist.
    m_pickups.clear();
    m_trafficLightGroups.clear();
    // The grid was handed the addresses of static objects, named objects and hookers.
    m_visibility->ClearBlocks();
    m_render->GetActiveObjects().clear();
    m_namedObjects.clear();
    m_render->GetIdleBodies().clear();
    m_decoObjects.clear();
    m_staticObjects.clear();
    // The space is made by the first call of LoadObjects, so a file refused earlier has none.
    if (m_objectSpace != nullptr)
    {
        m_objectSpace->RemoveFromWorld(*m_physics);
        m_objectSpace.reset();
    }
    // Draw lists and sub-meshes hold plain pointers to the shaders that the materials own, hence
    // lists, then models, then materials.
    m_render->drawLists.clear();
    m_models.clear();
    m_materials.clear();
    m_bufferSets.clear();
    m_bufferSetData.clear();
    m_render->poolDeclaration.reset();
    m_render->poolVertices.clear();
    m_render->poolIndices.clear();
    m_spots.clear();
    // The renderer joins the scene at the very end of LoadObjects; before that it has no manager
    // to leave.
    if (m_render->GetManager() != nullptr)
        m_render->GetManager()->RemoveObject(m_render.get());
    if (m_ownGeometry != nullptr)
    {
        m_ownGeometry->RemoveFromWorld(*m_physics);
        m_ownGeometry->GetSafetyPlane().RemoveFromWorld(*m_physics);
        m_ownGeometry.reset();
        // The plain pointer to the geometry is what the other steps use and test, so it must not
        // outlive the owner.
        m_geometry = nullptr;
    }
    // As a file without graphs leaves them: one unlinked node in each road graph.
    m_globals.roadGraphA.Reset(1);
    m_globals.roadGraphB.Reset(1);
    // With no ids, a search for a traffic light's node finds nothing and falls back to node 0,
    // which the reset graphs still have.
    m_globals.roadNodeIds.clear();
    m_globals.walkGraph.Reset(0);
    m_globals.decoGraph.Reset(0);
}

float qxWorld::LoadHeader(int32_t&)
{
    qxEngine& engine = *m_links.engine;
    // The hit sounds are shared: a named object gets a plain pointer to one of these, so they must
    // exist before LoadObjects and outlast the objects. They don't depend on the file, and
    // ClearLoaded leaves them alone.
    for (int32_t i = 0; i < qxWorldGlobals::kHitSounds; ++i)
    {
        m_globals.hitSounds[static_cast<size_t>(i)] = std::make_unique<qxHitSoundExtension>(
            kHitSoundNames[i], engine.GetAudioDevice(), [source = &engine] { return source->GetFrameCounter(); });
    }
    m_ownGeometry = std::make_unique<qxWorldGeometry>(*m_links.host, m_globals, engine);
    m_geometry = m_ownGeometry.get();
    // Clears the mark of an earlier load that failed.
    m_loadFailed = 0;
    m_stream = OpenFile(m_fileName);
    m_reader = std::make_unique<qxCheckedReader>(*m_stream);
    char magic[3] = {};
    // A shorter file leaves the magic at zeros and is refused by the test below, with no read past
    // its end.
    if (m_stream->GetSize() >= 10)
        m_reader->ReadFully(magic, 3);
    if (magic[0] != 'Q' || magic[1] != 'X' || magic[2] != '2')
    {
        LogPrint("%s is not a valid world", m_fileName);
        m_loadFailed = 1;
        ClearLoaded();
        return 1.0f;
    }
    // The header's first and third integers are read just to move the stream on to the next
    // section.
    m_reader->ReadInt();
    const int32_t kind = m_reader->ReadInt();
    m_reader->ReadInt();
    if (kind != kWorldKind)
    {
        LogPrint("%s is not a world", m_fileName);
        m_loadFailed = 1;
        ClearLoaded();
    }
    return 1.0f;
}

float qxWorld::LoadCollision(int32_t& counter)
{
    if (!Reading())
        return 1.0f;
    qxCheckedReader& in = *m_reader;
    // The counter moves on before the part runs, so each call does one part and the next call the
    // one after it.
    const int32_t part = counter++;
    switch (part)
    {
    case 0: {
        std::vector<qxVector3>& vertices = m_geometry->GetVertices();
        vertices.resize(static_cast<size_t>(in.ReadCount(kVertexBytes)));
        // The file's bytes go straight into the vectors, which works as long as qxVector3 is three
        // floats with no padding.
        static_assert(sizeof(qxVector3) == 3 * sizeof(float));
        if (!in.ReadFloats(vertices.data(), static_cast<int32_t>(vertices.size() * 3)))
            return Refuse("collision vertices");
        if (!qxPhysicsTriMesh::AreFinite(vertices))
            return Refuse("collision vertex");
        return 0.1f;
    }
    case 1: {
        const size_t vertexCount = m_geometry->GetVertices().size();
        std::vector<qxTriMeshTriangle>& triangles = m_geometry->GetTriangles();
        triangles.resize(static_cast<size_t>(in.ReadCount(kTriangleBytes)));
        // Three vertex indices and the owner, which may name no static object (any value not below their
        // count).
        if (!in.ReadInts(triangles.data(), static_cast<int32_t>(triangles.size() * 4)))
            return Refuse("collision triangles");
        // Every vertex index is proved here, before the build and the probes follow it into the
        // vertex array.
        if (!qxPhysicsTriMesh::AreWithin(triangles, vertexCount))
            return Refuse("collision triangle");
        return 0.3f;
    }
    case 2: {
        const qxBox bounds = in.ReadBox();
        // The grid and the map divide by the half extents across the ground.
        if (in.Failed() || !IsBox(bounds) || !(bounds.halfExtents.x > 0.0f) || !(bounds.halfExtents.z > 0.0f))
            return Refuse("world bounds");
        m_bounds = bounds;
        return 0.5f;
    }
    case 3:
        // The space has to exist before the next call puts the geometry into it, and its size
        // comes from the bounds read in the call before.
        m_physics->CreateSpace(SpaceBounds(m_bounds), kWorldSpaceDepth);
        // The collision tree is built beside the next steps, which neither collide nor clean the world's
        // space; the named objects' step is the first to probe the mesh and takes the tree first.
        if (!m_geometry->GetTriangles().empty())
            m_geometry->StartBuild();
        return 0.9f;
    default:
        // The geometry and its safety plane enter the world together, and ClearLoaded takes them
        // out together.
        m_geometry->AddToWorld(*m_physics);
        m_ownGeometry->GetSafetyPlane().AddToWorld(*m_physics);
        Scene().AddObject(m_ownGeometry.get());
        return 1.0f;
    }
}

bool qxWorld::ReadRoadGraph(qxRoadGraph& graph)
{
    qxCheckedReader& in = *m_reader;
    const int32_t count = in.ReadCount(kMinRoadNodeBytes);
    graph.Reset(count);
    // Both road graphs write their ids here, and the second call replaces those of the first.
    // LoadPathGraphs reads A and then B, so B's ids are what remains for the traffic lights;
    // swapping the two calls would change which nodes they find.
    m_globals.roadNodeIds.assign(static_cast<size_t>(count), 0);
    std::vector<int32_t> links;
    for (int32_t i = 0; i < count; ++i)
    {
        qxRoadNode& node = graph[i];
        // The id, the position and the value, in one read.
        int32_t head[5] = {};
        // Integers and floats are mixed, so all five are read as integers and the floats taken
        // back from their bits. The bits of 1.0 read as 1065353216; converting that number instead
        // of casting its bits would give a huge coordinate.
        in.ReadInts(head, 5);
        m_globals.roadNodeIds[static_cast<size_t>(i)] = head[0];
        node.position = {std::bit_cast<float>(head[1]), std::bit_cast<float>(head[2]), std::bit_cast<float>(head[3])};
        node.value = std::bit_cast<float>(head[4]);
        if (!ReadLinks(in, graph, i, links))
            return false;
        // Not checked here: the index points into graph B, which hasn't been read yet while A is.
        node.pairedIndex = in.ReadInt();
    }
    // Respawns and drivers always find a node.
    if (count == 0)
        graph.Reset(1);
    return !in.Failed();
}

float qxWorld::LoadPathGraphs(int32_t& counter)
{
    if (!Reading())
        return 1.0f;
    qxCheckedReader& in = *m_reader;
    const int32_t part = counter++;
    switch (part)
    {
    case 0: {
        // B isn't read when A fails, since the stream would stand at the wrong place.
        if (!ReadRoadGraph(m_globals.roadGraphA) || !ReadRoadGraph(m_globals.roadGraphB))
            return Refuse("road graph");
        // Drivers take a node's paired index into road graph B.
        const size_t pairs = static_cast<size_t>(m_globals.roadGraphB.GetCount());
        // Both graphs are checked against B's count, which is at least 1 even for a file with no
        // roads, because ReadRoadGraph leaves one node.
        for (const qxRoadGraph* graph : {&m_globals.roadGraphA, &m_globals.roadGraphB})
        {
            for (const qxRoadNode& node : graph->GetNodes())
            {
                if (!IsIndex(node.pairedIndex, pairs))
                    return Refuse("road node pair");
            }
        }
        return 0.4f;
    }
    case 1: {
        const bool read = ReadGraph(in, m_globals.walkGraph, kMinWalkNodeBytes,
                                    [&in](qxPathNode& node) { node.position = in.ReadVector3(); });
        return read ? 0.5f : Refuse("walk graph");
    }
    case 2: {
        const bool read = ReadGraph(in, m_globals.decoGraph, kMinDecoNodeBytes, [&in](qxDecoNode& node) {
            float fields[4] = {};
            in.ReadFloats(fields, 4);
            node.position = {fields[0], fields[1], fields[2]};
            node.targetSpeed = fields[3];
        });
        return read ? 0.7f : Refuse("deco graph");
    }
    default: {
        const int32_t count = in.ReadCount(kMinDecoObjectBytes);
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t letter = in.ReadInt();
            // The letter goes into a file name, so it is held to 0 to 25; 2, for example, gives
            // "Models\C.QXM".
            if (!IsIndex(letter, kDecoModelLetters))
                return Refuse("deco object model");
            auto deco = std::make_unique<qxDecoObject>(&m_globals.decoGraph);
            deco->path.resize(static_cast<size_t>(in.ReadCount(kIndexBytes)));
            // A path must run over nodes of the deco graph; any other stays out of the scene.
            bool onGraph = deco->path.size() >= static_cast<size_t>(kMinDecoPath);
            for (int32_t& node : deco->path)
            {
                // The whole path is read even after one entry has proved bad, or the next record
                // would start in the middle of this one.
                node = in.ReadInt();
                // All three limits count: a graph may have more nodes than kMaxDecoNode, and the
                // cap then refuses an index the graph itself would accept.
                onGraph = onGraph && node >= 0 && node <= kMaxDecoNode && node < m_globals.decoGraph.GetCount();
            }
            if (in.Failed())
                return Refuse("deco object");
            const char16_t model[2] = {static_cast<char16_t>(u'A' + letter), u'\0'};
            deco->mesh = std::make_unique<qxMeshInstance>(&m_device, FormatString("Models\\%s.QXM", model), u"");
            deco->mesh->SetParent(this);
            if (onGraph)
                Scene().AddObject(deco.get());
            // An object with a bad path is kept as well, just not updated by the scene. Moving the
            // pointer leaves the object where it is, so the address given to the scene stays good.
            m_decoObjects.push_back(std::move(deco));
        }
        return in.Failed() ? Refuse("deco objects") : 1.0f;
    }
    }
}

float qxWorld::LoadRenderGeometry(int32_t& counter)
{
    if (!Reading())
        return 1.0f;
    qxCheckedReader& in = *m_reader;
    // Call 0 reads the shared pool and the number of buffer sets, call n reads set n - 1, and the
    // call after the last set ends the step.
    const int32_t call = counter++;
    if (call == 0)
    {
        std::vector<qxVertexElement> elements(static_cast<size_t>(in.ReadCount(kElementBytes)));
        for (qxVertexElement& element : elements)
        {
            element = ReadVertexElement(in);
            // The pool's vertices are 32 bytes in one stream.
            const int32_t size = VertexElementSize(element.type);
            // An unknown type has size 0. An element of 12 bytes at offset 24 would end at 36,
            // beyond the 32 of a vertex, and is refused.
            if (size == 0 || element.stream != 0 || element.offset + size > kPoolVertexBytes)
                return Refuse("pool vertex element");
        }
        m_render->poolDeclaration.reset(m_device.CreateVertexDeclaration(elements));
        std::vector<qxPoolVertex>& vertices = m_render->poolVertices;
        vertices.resize(static_cast<size_t>(in.ReadCount(kPoolVertexBytes)));
        static_assert(sizeof(qxPoolVertex) == 8 * sizeof(float));
        in.ReadFloats(vertices.data(), static_cast<int32_t>(vertices.size() * 8));
        // The file stores the indices in 32 bits, so they are read into a buffer of their own and
        // narrowed after the check. In a pool of 70000 vertices an index of 65535 passes, while
        // 65536 would be cut to 0 and is refused.
        std::vector<int32_t> values(static_cast<size_t>(in.ReadCount(kIndexBytes)));
        in.ReadInts(values.data(), static_cast<int32_t>(values.size()));
        std::vector<uint16_t>& indices = m_render->poolIndices;
        indices.resize(values.size());
        for (size_t i = 0; i < values.size(); ++i)
        {
            // The renderer keeps pool indices in 16 bits.
            if (!IsIndex(values[i], std::min<size_t>(vertices.size(), 65536)))
                return Refuse("pool index");
            indices[i] = static_cast<uint16_t>(values[i]);
        }
        const int32_t sets = in.ReadCount(kMinBufferSetBytes);
        if (in.Failed())
            return Refuse("vertex pool");
        // The sets' plain bytes are kept beside the device's buffers, because ReadModel checks
        // ranges against them and leaf sub-meshes are built from them.
        m_bufferSetData.assign(static_cast<size_t>(sets), {});
        m_bufferSets.clear();
        m_bufferSets.resize(static_cast<size_t>(sets));
        return 0.2f;
    }
    const int32_t set = call - 1;
    const int32_t sets = static_cast<int32_t>(m_bufferSets.size());
    // A file with no buffer sets ends here too, before the division by their number.
    if (set >= sets)
        return 1.0f;
    qxMeshBufferData& data = m_bufferSetData[static_cast<size_t>(set)];
    if (const char* damage = ReadMeshBufferSet(in, false, data))
        return Refuse(damage);
    m_bufferSets[static_cast<size_t>(set)] = CreateMeshBuffers(m_device, data);
    // Runs from 0.2 to just under 0.9: the last of ten sets gives 0.2 + 0.7 * 9 / 10 = 0.83.
    return 0.2f + 0.7f * static_cast<float>(set) / static_cast<float>(sets);
}

float qxWorld::LoadMaterials(int32_t& counter)
{
    if (!Reading())
        return 1.0f;
    qxCheckedReader& in = *m_reader;
    if (counter == 0)
    {
        m_recordCount = in.ReadCount(kMinMaterialBytes);
        m_materials.clear();
        m_materials.resize(static_cast<size_t>(m_recordCount));
        // From here on counter - 1 is the index of the next record, so 0 can keep meaning that the
        // count hasn't been read. The other batched steps count in the same way.
        counter = 1;
        return in.Failed() ? Refuse("material count") : 0.0f;
    }
    int32_t handled = 0;
    for (; handled < kMaterialsPerCall && counter - 1 < m_recordCount; ++handled, ++counter)
    {
        qxMeshMaterialData data;
        if (const char* damage = ReadMeshMaterial(in, data))
            return Refuse(damage);
        qxWorldMaterial& material = m_materials[static_cast<size_t>(counter - 1)];
        material.shaderFile = data.name;
        material.shader.reset(m_device.LoadShader(data.name));
        qxShader* const shader = material.shader.get();
        // A shader that can't be loaded doesn't fail the world. The parameters are still recorded
        // on the material, and just the calls on the shader are left out.
        if (shader != nullptr)
            shader->SetParent(this);
        for (qxMaterialParam& param : data.params)
        {
            if (param.type == qxMaterialParam::kTexture)
            {
                qxTexture* const texture = m_device.GetTexture(param.textureFile);
                material.textureNames.push_back(param.textureFile);
                material.textures.emplace_back(texture);
                if (shader != nullptr)
                    shader->SetTexture(shader->AddParam(param.name, 4, false), texture);
                continue;
            }
            // A moved vector keeps its bytes where they are, so the shader's pointer stays good.
            const std::vector<uint8_t>& value = material.values.emplace_back(std::move(param.data));
            // The shader is given the address of the bytes, so the material's values must not be
            // edited or freed while the shader uses them. An empty value is passed as null with
            // size 0.
            if (shader != nullptr)
                shader->SetParam(shader->AddParam(param.name, 5, false), value.empty() ? nullptr : value.data(),
                                 static_cast<uint32_t>(value.size()));
        }
    }
    // A full batch ends the call even if it was the last. With exactly 10 materials the next call
    // handles none, comes past this line and makes the draw lists, which therefore happens once.
    if (handled == kMaterialsPerCall)
        return BatchProgress(counter, m_recordCount);
    InitMaterialLists(m_render->drawLists);
    return 1.0f;
}

void qxWorld::InitMaterialLists(std::vector<qxDrawList>& lists) const
{
    // List i belongs to material i. The shader pointers are plain, so the lists have to be made
    // after the last material is loaded and made again if the materials change.
    lists.assign(m_materials.size(), {});
    for (size_t i = 0; i < m_materials.size(); ++i)
        lists[i].shader = m_materials[i].shader.get();
}

const char* qxWorld::ReadModel(qxWorldModel& model)
{
    // Returns null for a sound model, otherwise the words that Refuse puts in the log.
    qxCheckedReader& in = *m_reader;
    model.box = in.ReadBox();
    model.flags = in.ReadInt();
    model.subMeshes.resize(static_cast<size_t>(in.ReadCount(kSubMeshBytes)));
    if (in.Failed() || !IsBox(model.box))
        return "model box";
    for (qxWorldSubMesh& sub : model.subMeshes)
    {
        sub.bufferSet = in.ReadInt();
        sub.material = in.ReadInt();
        sub.firstVertex = in.ReadInt();
        sub.vertexCount = in.ReadInt();
        sub.firstIndex = in.ReadInt();
        sub.indexCount = in.ReadInt();
        if (in.Failed())
            return "sub-mesh";
        // A buffer set of -1 means the shared pool, and a material of -1 means none. Other
        // negative numbers are refused.
        if (sub.bufferSet != -1 && !IsIndex(sub.bufferSet, m_bufferSets.size()))
            return "sub-mesh buffer set";
        if (sub.material != -1 && !IsIndex(sub.material, m_materials.size()))
            return "sub-mesh material";
        if (sub.bufferSet >= 0)
        {
            const qxMeshBufferData& set = m_bufferSetData[static_cast<size_t>(sub.bufferSet)];
            // The ranges are proved against the set's bytes read in LoadRenderGeometry, so those
            // must still be in memory.
            if (!IsRange(sub.firstVertex, sub.vertexCount, static_cast<size_t>(set.vertexCount)) ||
                !IsRange(sub.firstIndex, sub.indexCount, set.indices.size()))
                return "sub-mesh range";
        }
        else
        {
            // Pool indices are rebased into the sub-mesh's own vertices when they are streamed.
            const std::vector<uint16_t>& indices = m_render->poolIndices;
            if (!IsRange(sub.firstVertex, sub.vertexCount, m_render->poolVertices.size()) ||
                !IsRange(sub.firstIndex, sub.indexCount, indices.size()))
                return "sub-mesh range";
            for (int32_t k = 0; k < sub.indexCount; ++k)
            {
                // For a first vertex of 100 and a count of 50 the indices must lie in 100 to 149.
                // An index of 90 would come out negative when rebased.
                const int32_t index = indices[static_cast<size_t>(sub.firstIndex + k)];
                if (index < sub.firstVertex || index - sub.firstVertex >= sub.vertexCount)
                    return "pool sub-mesh index";
            }
        }
        if (sub.material >= 0)
        {
            const qxWorldMaterial& material = m_materials[static_cast<size_t>(sub.material)];
            sub.shader = material.shader.get();
            // Null tells PrepareLeafSubMesh that the vertices come from the pool.
            const qxMeshBufferData* source =
                sub.bufferSet >= 0 ? &m_bufferSetData[static_cast<size_t>(sub.bufferSet)] : nullptr;
            if (IsLeafShaderName(material.shaderFile) && !PrepareLeafSubMesh(m_device, model, sub, source))
                return "leaf sub-mesh index";
        }
    }
    const qxVector3& h = model.box.halfExtents;
    // The square of the half diagonal: half extents of 3, 4 and 12 give 169, for a radius of 13.
    model.radiusSq = h.LengthSq();
    model.detailClass = WorldDetailClass(h);
    return nullptr;
}

float qxWorld::LoadModels(int32_t& counter)
{
    if (!Reading())
        return 1.0f;
    qxCheckedReader& in = *m_reader;
    if (counter == 0)
    {
        m_recordCount = in.ReadCount(kMinModelBytes);
        m_models.clear();
        // Static and named objects keep pointers into this vector, so it must not grow or shrink
        // once they are loaded.
        m_models.resize(static_cast<size_t>(m_recordCount));
        counter = 1;
        return in.Failed() ? Refuse("model count") : 0.0f;
    }
    int32_t handled = 0;
    for (; handled < kRecordsPerCall && counter - 1 < m_recordCount; ++handled, ++counter)
    {
        // Models already read stay in the vector when a later one is damaged; Refuse clears them
        // with the rest.
        if (const char* damage = ReadModel(m_models[static_cast<size_t>(counter - 1)]))
            return Refuse(damage);
    }
    if (handled == kRecordsPerCall)
        return BatchProgress(counter, m_recordCount);
    // The falling-leaf copies are made: the buffer sets' bytes are not needed any more.
    m_bufferSetData.clear();
    return 1.0f;
}

float qxWorld::LoadStaticObjects(int32_t& counter)
{
    if (!Reading())
        return 1.0f;
    qxCheckedReader& in = *m_reader;
    if (counter == 0)
    {
        m_recordCount = in.ReadCount(kMinStaticObjectBytes);
        // Sized once: the objects register by address.
        m_staticObjects = std::vector<qxWorldObject>(static_cast<size_t>(m_recordCount));
        counter = 1;
        return in.Failed() ? Refuse("static object count") : 0.0f;
    }
    int32_t handled = 0;
    for (; handled < kRecordsPerCall && counter - 1 < m_recordCount; ++handled, ++counter)
    {
        const int32_t index = counter - 1;
        qxWorldObject& object = m_staticObjects[static_cast<size_t>(index)];
        const qxString name = in.ReadString();
        // The second string isn't used for static objects, but its length varies, so it has to be
        // read to get past it.
        in.ReadString();
        const qxVector3 position = in.ReadVector3();
        const qxQuaternion orientation = in.ReadQuaternion();
        in.Skip(12);
        const int32_t model = in.ReadInt();
        in.Skip(8);
        // One check covers all the reads of the record, before its values are used.
        if (in.Failed())
            return Refuse("static object");
        if (!IsIndex(model, m_models.size()))
            return Refuse("static object model");
        if (!Finite(position) || !Finite(orientation))
            return Refuse("static object placement");
        // The prefix is tested on an upper-case copy so that the kept name has the file's own
        // spelling: "Road_Main" becomes "Main". Names without the prefix aren't stored on the
        // object.
        qxString upper = name;
        upper.ToUpper();
        if (upper.StartsWith(u"ROAD_"))
            object.name = name.SubstringFrom(5);
        else if (upper.StartsWith(u"NOVIS"))
            object.hidden = 1;
        object.model = &m_models[static_cast<size_t>(model)];
        object.render = m_render.get();
        // Placed before it joins the scene, so the object is at its position when it is
        // registered.
        object.Place(position, orientation);
        Scene().AddObject(&object);
        // The handle is taken after the object has joined the scene. A file without static objects
        // sets no base.
        if (index == 0)
            m_visibility->SetHandleBase(object.GetHandle());
    }
    return handled == kRecordsPerCall ? BatchProgress(counter, m_recordCount) : 1.0f;
}

const char* qxWorld::ReadNamedObject()
{
    qxCheckedReader& in = *m_reader;
    qxString name = in.ReadString();
    // Used together with the first name to decide whether the object is a lamp.
    qxString second = in.ReadString();
    const qxVector3 position = in.ReadVector3();
    const qxQuaternion orientation = in.ReadQuaternion();
    in.Skip(12);
    const int32_t model = in.ReadInt();
    const int32_t kind = in.ReadInt();
    qxBox physicsBox{};
    int32_t behaviour = 0;
    // The record's length depends on its kind: a fixed object ends here, the others go on with a
    // box and a behaviour. An unknown kind is read as the long form and refused below.
    if (kind != qxDynamicObject::kFixed)
    {
        physicsBox = in.ReadBox();
        behaviour = in.ReadInt();
    }
    if (in.Failed())
        return "named object";
    if (!IsIndex(model, m_models.size()))
        return "named object model";
    if (kind < qxDynamicObject::kFixed || kind > qxDynamicObject::kWater)
        return "physics kind";
    if (!Finite(position) || !Finite(orientation) || !IsBox(physicsBox))
        return "named object placement";
    // The prefix tests and name rules below work on the upper-case names.
    name.ToUpper();
    second.ToUpper();

    auto owned = std::make_unique<qxDynamicObject>();
    qxDynamicObject& object = *owned;
    // Objects are held by pointer because the scene, the lights and the collision boxes keep their
    // addresses while the list is filled.
    m_namedObjects.push_back(std::move(owned));
    object.name = name;
    object.model = &m_models[static_cast<size_t>(model)];
    object.render = m_render.get();
    object.Place(position, orientation);
    object.physicsKind = kind;
    object.behaviour = behaviour;
    Scene().AddObject(&object);

    if (kind != qxDynamicObject::kFixed)
    {
        if ((kind == qxDynamicObject::kLoose && behaviour == 2) ||
            (kind == qxDynamicObject::kLooseNoMesh && behaviour == 3))
            object.carContact = 1;
        object.box.SetHalfExtents(physicsBox.halfExtents * kBoxGeomScale);
        const bool loose = kind == qxDynamicObject::kLoose || kind == qxDynamicObject::kLeaves;
        // Loose objects and leaves collide with everything; the other kinds with a box take part
        // just through what their own mask picks out.
        object.box.SetCategoryBits(loose ? kLooseCategory : 0);
        object.box.SetCollideBits(loose ? kLooseCollide : kStillCollide);
        object.box.SetOwner(&object);
        // The collision box is centred on the model's box, carried into the world by the
        // placement, and not on the object's origin. Place must have run before this.
        object.box.SetPosition(object.model->box.centre.TransformPoint(object.GetPlacement()));
        object.box.SetOrientation(orientation);
        // A shared extension owned by the globals. Those made for one object are handed to it with
        // Keep instead.
        object.AddExtension(m_globals.hitSounds[static_cast<size_t>(HitSoundEntry(name))].get());
        m_objectSpace->AddMember(object.box);
    }
    // Stays in the scene and, with a box, in the collision space; it is marked hidden and nothing
    // more.
    if (name.StartsWith(u"NOVIS"))
        object.hidden = 1;

    // Worked out for every object, though a name that starts with BONUS is taken as a pickup
    // first.
    const qxLampRule lamp = LampRule(name, second);
    qxTrafficLightName light;
    if (name.StartsWith(u"BONUS"))
    {
        const qxPickupKind kind = PickupKind(name);
        // A random pickup's own model is hidden.
        if (kind == qxPickupKind::Random)
            object.hidden = 1;
        m_pickups.push_back(m_links.host->PlacePickup(kind, object));
    }
    else if (lamp.lamp)
    {
        auto owned = std::make_unique<qxLightExtension>(m_globals.lightDecalBatch, m_decals, m_device);
        qxLightExtension& extension = *owned;
        // The object owns the extension from here; the reference stays good because the move
        // leaves the extension in place. The globals' list gets a plain pointer further down.
        object.Keep(std::move(owned));
        extension.AddLightPoint(lamp.offset);
        extension.AttachTo(object, lamp.flareParticles, m_links.host->GetCityHaloGroup(kStreetHaloGroup));
        // The decal needs the collision tree, which the first call of LoadObjects has finished.
        if (lamp.groundDecal && m_geometry != nullptr)
        {
            const qxMatrix placement = object.GetPlacement();
            // Light points are offsets from the object, so each is taken through the placement
            // before its ray is cast. Each point also gets a new callback, so a hit found for one
            // can't be mistaken for a hit of the next.
            for (const qxLightExtension::LightPoint& point : extension.GetLightPoints())
            {
                qxLightCallback ground;
                std::unique_ptr<qxPhysicsRay> ray = MakeProbeRay(kLampProbeLength, &ground);
                CastProbe(*m_physics, *ray, *m_geometry, point.offset.TransformPoint(placement), kDown);
                if (ground.HasHit())
                {
                    extension.PlaceDecal(ground.hitPosition, ground.GetPlacement());
                    object.hasGroundDecal = 1;
                }
            }
        }
        m_globals.lights.push_back(&extension);
    }
    else if (name.StartsWith(u"TRAFFICLITE") && ParseTrafficLightName(name, light))
    {
        // One light with a state number past the cycle's goes dark; the city around it is sound.
        if (!IsIndex(light.state, kMaxTrafficLightStates))
        {
            LogPrint("%s: traffic light %s has state %d, not one of 0 to %d; it is left out", m_fileName, name,
                     light.state, kMaxTrafficLightStates - 1);
            // Null means the record was sound: the object stays in the city as a plain model, and
            // loading goes on with the next one.
            return nullptr;
        }
        // The lights of one crossing share a key. A group is made for the first of them and found
        // again by the others, so no key has two groups.
        qxTLGroup* group = nullptr;
        for (qxTLGroup* existing : m_globals.trafficLightGroups)
        {
            if (existing->key == light.key)
                group = existing;
        }
        if (group == nullptr)
        {
            group = m_trafficLightGroups.emplace_back(std::make_unique<qxTLGroup>()).get();
            group->key = light.key;
            Scene().AddObject(group);
            m_globals.trafficLightGroups.push_back(group);
        }
        // A light with state 3 makes the list four long; states that no light names stay empty.
        // The limit above keeps it to 64.
        if (group->states.size() < static_cast<size_t>(light.state) + 1)
            group->states.resize(static_cast<size_t>(light.state) + 1);
        // B's ids name the node; the node itself is taken from road graph A at that index.
        int32_t node = 0;
        const std::vector<int32_t>& ids = m_globals.roadNodeIds;
        // With ids 17, 42 and 99, a light that names 42 gets index 1 and so node 1 of graph A. The
        // index is tested against A as well, since A may have fewer nodes than B. A light whose
        // node isn't found is logged and uses node 0, which is there even when the file has no
        // roads.
        const auto found = std::find(ids.begin(), ids.end(), light.nodeId);
        if (found != ids.end() && m_globals.roadGraphA.IsIndex(static_cast<int32_t>(found - ids.begin())))
            node = static_cast<int32_t>(found - ids.begin());
        else
            LogPrint("Could not find node %d for TL %s", light.nodeId, name);
        // Comes before the links below, which take the batches from the globals.
        CreateTrafficLightBatches(m_globals.trafficRedBatch, m_globals.trafficGreenBatch, m_decals, m_device);
        const qxTrafficLightLinks links{m_links.host->GetCityHaloGroup(kTrafficLightHaloGroup),
                                        m_globals.trafficRedBatch, m_globals.trafficGreenBatch};
        auto owned = std::make_unique<qxTrafficLightExtension>(object, m_globals.roadGraphA[node], links);
        qxTrafficLightExtension& extension = *owned;
        object.Keep(std::move(owned));
        group->AddLight(light.state, &extension);
        if (m_geometry != nullptr)
        {
            // These positions go to the probe as they are, without the placement that the street
            // lamps' offsets need.
            for (const qxVector3& lamp : extension.GetLampPositions())
            {
                qxLightCallback ground;
                std::unique_ptr<qxPhysicsRay> ray = MakeProbeRay(kTrafficLightProbeLength, &ground);
                CastProbe(*m_physics, *ray, *m_geometry, lamp, kDown);
                if (ground.HasHit())
                {
                    extension.PlaceDecals(ground.hitPosition, ground.GetPlacement());
                    object.hasGroundDecal = 1;
                }
            }
        }
    }
    return nullptr;
}

void qxWorld::FinishNamedObjects()
{
    // Crowded lamps lose their glows: the overlapping glows would add up to a white blot.
    std::vector<qxLightExtension*>& lights = m_globals.lights;
    // Each pair is looked at once and counted for both lamps. The work grows with the square of
    // the number of lamps: 200 of them make 19900 pairs.
    std::vector<int32_t> neighbours(lights.size(), 0);
    for (size_t i = 0; i < lights.size(); ++i)
    {
        for (size_t j = i + 1; j < lights.size(); ++j)
        {
            // The distance is between the lamps' objects, not their light points. Lamps exactly 75
            // apart aren't neighbours.
            const qxVector3 d = lights[i]->GetOwner()->position - lights[j]->GetOwner()->position;
            if (d.LengthSq() < kLampNeighbourDistanceSq)
            {
                ++neighbours[i];
                ++neighbours[j];
            }
        }
    }
    // The counts are complete before the first glow goes, so the outcome doesn't depend on the
    // lamps' order. Five lamps standing close together have four neighbours each and all lose
    // their glow; four have three each and keep it.
    for (size_t i = 0; i < lights.size(); ++i)
    {
        if (neighbours[i] > kMaxLampNeighbours)
            lights[i]->RemoveDecal();
    }
    // The space joins the world once it holds all its members.
    m_objectSpace->AddToWorld(*m_physics);
    Scene().AddObject(m_render.get());
}

float qxWorld::LoadObjects(int32_t& counter)
{
    if (!Reading())
        return 1.0f;
    qxCheckedReader& in = *m_reader;
    if (counter == 0)
    {
        // Must come before the first named object is read, because lamps and traffic lights cast
        // rays at the mesh.
        m_geometry->FinishBuild();
        m_recordCount = in.ReadCount(kMinNamedObjectBytes);
        if (in.Failed())
            return Refuse("named object count");
        // The depth follows from the count, so the space is made after the count is known and
        // before ReadNamedObject adds the first box.
        m_objectSpace = std::make_unique<qxPhysicsSpace>(m_bounds, ObjectSpaceDepth(m_recordCount));
        m_objectSpace->SetCategoryBits(kObjectSpaceCategory);
        m_objectSpace->SetCollideBits(kObjectSpaceCollide);
        m_objectSpace->SetOwner(m_render.get());
        m_namedObjects.clear();
        m_namedObjects.reserve(static_cast<size_t>(m_recordCount));
        counter = 1;
        return 0.0f;
    }
    int32_t handled = 0;
    for (; handled < kRecordsPerCall && counter - 1 < m_recordCount; ++handled, ++counter)
    {
        if (const char* damage = ReadNamedObject())
            return Refuse(damage);
    }
    if (handled == kRecordsPerCall)
    {
        // Settles the boxes added by this batch now, so the work is spread over the calls. What a
        // last, partial batch leaves is cleaned at the end of LoadSpots.
        m_objectSpace->Clean();
        return BatchProgress(counter + 1, m_recordCount);
    }
    FinishNamedObjects();
    return 1.0f;
}

bool qxWorld::ReadSpot(qxHelperPoint& spot)
{
    qxCheckedReader& in = *m_reader;
    spot.name = in.ReadString();
    spot.position = in.ReadVector3();
    spot.second = in.ReadVector3();
    // The second point is checked as well because PlaceSpots takes a distance from it.
    return !in.Failed() && Finite(spot.position) && Finite(spot.second);
}

void qxWorld::PlaceSpots()
{
    const int32_t hookerTypes = m_links.host->CountHookerTypes();
    // Starting from 0 makes the choice depend on the file's order of hooker spots and the number
    // of types, so each load of the same city picks the same types.
    m_hookerSeed = 0;
    for (const qxHelperPoint& spot : m_spots)
    {
        if (spot.name.StartsWith(u"HOOKER"))
        {
            // With no types there is nothing to choose from, and an index among zero types would
            // have no meaning.
            if (hookerTypes == 0)
                continue;
            m_hookerSeed = NextHookerSeed(m_hookerSeed);
            const int32_t type = HookerTypeIndex(m_hookerSeed, hookerTypes);
            qxMessageReceiver& hooker = *m_hookers.emplace_back(m_links.host->PlaceHooker(type, spot));
            // When a visibility file exists, the hookers are left to it. LoadSpots adds them later
            // if that file doesn't load.
            if (!m_visibilityFileExists.value_or(false))
                m_visibility->AddAlwaysTested(&hooker);
        }
        else if (spot.name.StartsWith(u"SOUND"))
        {
            qxAmbientSound& sound = *m_ambientSounds.emplace_back(
                std::make_unique<qxAmbientSound>(m_links.engine->GetAudioDevice(), m_links.host));
            sound.position = spot.position;
            // The spot's second point sets the range: one 50 away from the first gives a near
            // distance of 50 and a far one of 100.
            sound.nearDistance = (spot.second - spot.position).Length();
            sound.farDistance = 2.0f * sound.nearDistance;
            sound.SetSound(AmbientSoundName(spot.name));
            Scene().AddObject(&sound);
        }
    }
}

float qxWorld::LoadSpots(int32_t&)
{
    if (!Reading())
        return 1.0f;
    // The last four characters are replaced, so "Maps\World.QXW" looks for "Maps\World.QXV". The
    // world's name must end in an extension of three letters.
    const qxString visibilityFile = m_fileName.Substring({0, m_fileName.Length() - 4}) + qxString(u".QXV");
    // An answer that is already stored is kept. PlaceSpots reads it, so it has to be settled
    // before the spots are placed.
    if (!m_visibilityFileExists.has_value())
        m_visibilityFileExists = FileExists(visibilityFile);
    // Comes before PlaceSpots, which asks the host how many hooker types there are.
    m_links.host->LoadCityPedTypes();

    qxCheckedReader& in = *m_reader;
    m_spots.resize(static_cast<size_t>(in.ReadCount(kMinSpotBytes)));
    if (in.Failed())
        return Refuse("spot count");
    for (qxHelperPoint& spot : m_spots)
    {
        if (!ReadSpot(spot))
            return Refuse("spot");
    }
    PlaceSpots();

    // The file has been read to its last section, and nothing after this can refuse the world.
    m_reader.reset();
    m_stream.reset();
    // Pending changes go in first, so that the cleaning takes them in and the probes below meet a
    // settled space.
    m_physics->FlushPending();
    m_physics->CleanSpace();

    // A visibility file describes the grid over these bounds and this road graph.
    m_visibility->SetBounds(m_bounds);
    m_visibility->SetRoadNodeCount(m_globals.roadGraphA.GetCount());
    // A visibility file that is absent or won't load doesn't fail the world: every static and
    // named object is then tested at all times, which is slower but shows the same city.
    if (*m_visibilityFileExists && m_visibility->Load(visibilityFile))
        m_visibility->SetBounds(m_bounds);
    else
    {
        for (qxWorldObject& object : m_staticObjects)
            m_visibility->AddAlwaysTested(&object);
        for (const std::unique_ptr<qxDynamicObject>& object : m_namedObjects)
            m_visibility->AddAlwaysTested(object.get());
        // Hookers were left to a visibility file that would not load.
        if (*m_visibilityFileExists)
        {
            for (const std::unique_ptr<qxMessageReceiver>& hooker : m_hookers)
                m_visibility->AddAlwaysTested(hooker.get());
        }
        // Builds the grid from the bounds in place of the one a file would have given.
        m_visibility->Setup(m_bounds);
    }

    for (qxHelperPoint& spot : m_spots)
    {
        // The copy is raised to upper case for the test, while DropPointName gets the name as the
        // file spells it. A drop point that already carries a name is left alone.
        qxString upper = spot.name;
        if (!upper.ToUpper().StartsWith(u"DROPPOINT") || !DropPointName(spot.name).IsEmpty())
            continue;
        // The static objects go along because a collision triangle names its owner just by an
        // index into them.
        qxDropPointRay drop(*m_geometry, m_staticObjects);
        CastProbe(*m_physics, drop.GetRay(), *m_geometry, spot.position, kDown);
        spot.name = drop.GetRecordedName();
    }
    return 1.0f;
}
