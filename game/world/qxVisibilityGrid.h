// Stand-in for the visibility grid and its .QXV file, until visibility is built: a listener on the game's
// scene that keeps every entity drawing in render passes and treats all of them as visible. It keeps what the
// world's loader tells it (the bounds, the handle base, the entities to test one by one) and does not read
// .QXV files yet. The real grid culls by cell and sends each entity its visibility test; until then every
// entity is drawn.
#pragma once

#include "base/qxMath.h"
#include "base/qxString.h"
#include "core/qxMessageGroup.h"

#include <cstdint>
#include <vector>

class qxCamera;
class qxMessageReceiver;
struct qxRenderPayload;

class qxVisibilityGrid : public qxMessageGroup
{
  public:
    static constexpr int32_t kInitialHandleBase = 10000000;

    qxVisibilityGrid();

    // Fills the visible lists for the camera and the pass range; with no culling, the visible entities are
    // the members, so only the call is counted.
    void CollectVisible(qxCamera* camera, int32_t firstPass, int32_t passCount);
    // qxRender to every visible entity.
    int32_t SendRender(qxRenderPayload& payload);

    // Tested every frame on its own; the smallest such handle becomes the handle base.
    void AddAlwaysTested(qxMessageReceiver* entity);
    // The empty blocks over the bounds (without a .QXV file).
    void Setup(const qxBox& bounds);
    // Reading a .QXV file comes with visibility: false, so the loader treats the world as having none.
    bool Load(const qxString&) { return false; }

    int32_t GetCollectCount() const { return m_collects; }
    int32_t GetHandleBase() const { return m_handleBase; }
    void SetHandleBase(int32_t handle) { m_handleBase = handle; }
    const qxBox& GetBounds() const { return m_bounds; }
    void SetBounds(const qxBox& bounds) { m_bounds = bounds; }
    bool IsSetUp() const { return m_setUp != 0; }
    const std::vector<qxMessageReceiver*>& GetAlwaysTested() const { return m_alwaysTested; }

    // An entity going away leaves the always-tested list too.
    void ObjectRemoved(qxMessageReceiver* object) override;
    void ObjectDeleted(qxMessageReceiver* object) override;

  private:
    void Forget(qxMessageReceiver* object);

    int32_t m_collects = 0;
    int32_t m_handleBase = kInitialHandleBase;
    qxBox m_bounds{};
    uint8_t m_setUp = 0;
    std::vector<qxMessageReceiver*> m_alwaysTested;
};
