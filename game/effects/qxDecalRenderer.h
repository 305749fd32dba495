// Stand-in for the effects' decal renderer, until decals are built: the one decal renderer the game world
// root makes, parents to the world and adds to the scene. It keeps the counts of what the game frame and the
// load screen ask of it; it draws nothing.
#pragma once

#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "render/qxShaderParams.h"

#include <cstdint>

class qxDecalRenderer : public qxShaderParams, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxDecalRenderer)
    QX_DECLARE_MESSAGE_MAP(qxDecalRenderer, qxMessageReceiver)

  public:
    // Empties this frame's decal quads (after drawing).
    void ResetQuads() { ++m_quadResets; }
    // Makes every decal id issued so far stale (after a world load).
    void InvalidateDecals() { ++m_invalidations; }

    int32_t GetQuadResets() const { return m_quadResets; }
    int32_t GetInvalidations() const { return m_invalidations; }

  private:
    int32_t m_quadResets = 0;
    int32_t m_invalidations = 0;
};
