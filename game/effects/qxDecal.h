// Stand-in for the effects' decals, until decals are built: the decal slot the world's lamps and traffic
// lights fill (its batch, four corners with their texture coordinates and a colour), the batch record the
// decal renderer draws, and a Submit that only lists the quad with its batch. Nothing is drawn yet.
#pragma once

#include "base/qxColor.h"
#include "base/qxVector3.h"
#include "core/qxTexture.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxShader;

// One texture and shader with the quads submitted for it this frame.
struct qxDecalBatch
{
    std::unique_ptr<qxTexture> texture;
    qxShader* shader = nullptr; // the decal renderer's
    std::vector<int32_t> quads;
};

class qxDecal
{
  public:
    // Appends the quad to its batch's list for this frame (nothing without a batch).
    void Submit();

    qxDecalBatch* batch = nullptr;
    qxVector3 corners[4];
    float uv[4][2] = {};
    qxColor colour{1.0f, 1.0f, 1.0f, 1.0f};
};
