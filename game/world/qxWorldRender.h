// Stand-in for the world renderer, until world rendering is built: the calls the game frame and the render
// passes make, which draw nothing yet.
#pragma once

struct qxRenderPayload;

class qxWorldRender
{
  public:
    // Empties the per-material draw lists of the frame.
    void ClearFrameLists() {}
    // Fills the streamed buffers of the moving world geometry.
    void StreamDynamicGeometry() {}
    // Draws the lists that belong to the payload's pass.
    void DrawLists(const qxRenderPayload&) {}
};
