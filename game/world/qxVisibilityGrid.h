// Stand-in for the visibility grid and its .QXV file, until visibility is built: a listener on the game's
// scene that keeps every entity drawing in render passes and treats all of them as visible. The real grid
// culls by cell and sends each entity its visibility test; until then every entity is drawn.
#pragma once

#include "core/qxMessageGroup.h"

#include <cstdint>

class qxCamera;
struct qxRenderPayload;

class qxVisibilityGrid : public qxMessageGroup
{
  public:
    qxVisibilityGrid();

    // Fills the visible lists for the camera and the pass range; with no culling, the visible entities are
    // the members, so only the call is counted.
    void CollectVisible(qxCamera* camera, int32_t firstPass, int32_t passCount);
    // qxRender to every visible entity.
    int32_t SendRender(qxRenderPayload& payload);

    int32_t GetCollectCount() const { return m_collects; }

  private:
    int32_t m_collects = 0;
};
