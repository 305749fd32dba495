// Fuzz target for world files: any bytes go through the nine loading steps of a fresh game world without a
// fault. A refused file leaves the empty world; an accepted one only sub-meshes, objects and triangles
// whose indices point into their arrays.
#include "base/qxFileSource.h"
#include "base/qxFileSystem.h"
#include "base/qxMemoryStream.h"
#include "core/qxEngine.h"
#include "core/qxNullVideoDevice.h"
#include "physics/qxPhysicsLibrary.h"
#include "session/qxGameWorld.h"
#include "world/qxDynamicObject.h"
#include "world/qxWorldGeometry.h"
#include "world/qxWorldRender.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

// The world file, and nothing else: every other name is missing.
class WorldSource : public qxFileSource
{
  public:
    bool Exists(const qxString& name) override { return IsWorld(name); }
    bool IsWritable(const qxString&) override { return false; }
    std::unique_ptr<qxStream> Open(const qxString& name) override
    {
        if (!IsWorld(name))
            return nullptr;
        return std::make_unique<qxMemoryStream>(name, bytes);
    }
    bool List(std::vector<qxString>&, const qxString&, bool, bool) override { return false; }

    std::vector<uint8_t> bytes;

  private:
    static bool IsWorld(const qxString& name)
    {
        qxString upper = name;
        return upper.ToUpper() == qxString(u"MAPS\\WORLD.QXW");
    }
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool InRange(int32_t first, int32_t count, size_t size)
{
    return first >= 0 && count >= 0 && static_cast<size_t>(first) + static_cast<size_t>(count) <= size;
}

void CheckLoaded(qxWorld& world)
{
    const std::vector<qxMeshBuffers>& sets = world.GetBufferSets();
    const qxWorldRender& render = world.GetWorldRender();
    for (const qxWorldModel& model : world.GetModels())
    {
        for (const qxWorldSubMesh& sub : model.subMeshes)
        {
            Check(sub.bufferSet >= -1 && sub.bufferSet < static_cast<int32_t>(sets.size()));
            Check(sub.material >= -1 && sub.material < static_cast<int32_t>(world.GetMaterials().size()));
            if (sub.bufferSet < 0)
            {
                Check(InRange(sub.firstVertex, sub.vertexCount, render.poolVertices.size()));
                Check(InRange(sub.firstIndex, sub.indexCount, render.poolIndices.size()));
            }
        }
    }
    for (const uint16_t index : render.poolIndices)
        Check(index < render.poolVertices.size());
    for (qxWorldObject& object : world.GetStaticObjects())
        Check(object.model != nullptr);
    for (const std::unique_ptr<qxDynamicObject>& object : world.GetNamedObjects())
        Check(object->model != nullptr && object->physicsKind >= 0 && object->physicsKind <= 4);
    if (qxWorldGeometry* geometry = world.GetWorldGeometry())
    {
        const size_t vertices = geometry->GetVertices().size();
        for (const qxTriMeshTriangle& triangle : geometry->GetTriangles())
        {
            for (const int32_t index : triangle.index)
                Check(index >= 0 && static_cast<size_t>(index) < vertices);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WorldSource* const source = [] {
        auto owned = std::make_unique<WorldSource>();
        WorldSource* const raw = owned.get();
        AddFileSource(std::move(owned));
        return raw;
    }();
    static qxEngine& engine = []() -> qxEngine& {
        static qxEngine instance;
        instance.SetConsoleFileName(u"");
        instance.Startup(0);
        instance.Init(std::make_unique<qxNullVideoDevice>(64, 64), nullptr, nullptr, u"English");
        return instance;
    }();
    // The sample city is 20 KB: larger inputs only spend the run on more of the same records.
    if (size > 32768)
        return 0;
    source->bytes.assign(data, data + size);

    // ODE is started around each input's world, as the program does around its game.
    const qxPhysicsLibrary physics;
    qxGameWorldServices services;
    services.engine = &engine;
    services.video = engine.GetVideoDevice();
    qxGameWorld root(services);
    qxWorld& world = root.GetWorld();
    world.SetFileName(u"Maps\\World.QXW");
    int32_t calls = 0;
    while (!root.IsLoaded())
    {
        root.RunLoadStep();
        // Every step ends: at most a call per record, and the file holds fewer than a million records.
        Check(++calls < 4000000);
    }
    if (world.HasLoadFailed())
    {
        Check(world.GetStaticObjects().empty() && world.GetNamedObjects().empty());
        Check(world.GetWorldGeometry() == nullptr);
    }
    else
        CheckLoaded(world);
    // The game goes on in whatever was loaded.
    world.Simulate(0.02f);
    return 0;
}
