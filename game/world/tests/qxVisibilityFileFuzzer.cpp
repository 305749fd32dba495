// Fuzz target for visibility files: any bytes read into a grid over a 4 x 4 world, with entities in a scene
// to be named and a road graph of eight nodes, without a fault; an accepted file has exactly the grid's
// blocks, and every block is found where the frame will look.
#include "base/qxMemoryStream.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "net/qxServerRouter.h"
#include "world/qxVisibilityGrid.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

class qxNamedEntity : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxNamedEntity)
    QX_DECLARE_MESSAGE_MAP(qxNamedEntity, qxMessageReceiver)
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    qxServerRouter scene;
    scene.SetNextHandle(1000);
    std::vector<std::unique_ptr<qxNamedEntity>> entities(4);
    for (auto& entity : entities)
    {
        entity = std::make_unique<qxNamedEntity>();
        scene.AddObject(entity.get());
    }
    qxVisibilityGrid grid;
    grid.GetSettings().splitCount = 4;
    grid.Setup({{0, 0, 0}, {1000, 100, 1000}});
    grid.SetHandleBase(1000);
    grid.SetRoadNodeCount(8);
    scene.AddListener(&grid);
    qxMemoryStream stream(u"Maps\\Fuzz.QXV", data, static_cast<int32_t>(size));
    if (grid.Load(stream, u"Maps\\Fuzz.QXV"))
    {
        int32_t nx = 0;
        int32_t nz = 0;
        grid.GetBlockCounts(nx, nz);
        if (static_cast<size_t>(nx) * static_cast<size_t>(nz) != grid.GetBlocks().size())
            std::abort();
        for (const qxVisBlock& block : grid.GetBlocks())
        {
            if (grid.FindBlock(block.box.centre) >= static_cast<int32_t>(grid.GetBlocks().size()))
                std::abort();
        }
    }
    // The entities go while the grid still listens: it must forget them.
    entities.clear();
    for (const qxVisBlock& block : grid.GetBlocks())
    {
        for (const qxMessageReceiver* entity : block.entities)
        {
            if (entity != nullptr)
                std::abort();
        }
    }
    scene.RemoveListener(&grid);
    return 0;
}
