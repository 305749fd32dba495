// Decals: textured quads laid onto surfaces (bullet holes, blood, light maps, shadow blobs). A decal record
// names its batch (one texture and shader) and carries four corners with their texture coordinates and a
// colour; submitting it queues a copy of its quad with the batch for this frame's draw.
#pragma once

#include "base/qxColor.h"
#include "base/qxHash.h"
#include "base/qxVector3.h"
#include "core/qxTexture.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxShader;

// qxDecalLaid: a decal now lies on the receiver's surface, which keeps its id and culls it with itself (the
// city's mesh keeps such a list). In-process.
struct qxDecalLaidPayload
{
    static constexpr int32_t kMessageId = HashName("qxDecalLaid");
    int32_t decal = 0; // the decal renderer's id
};

// What one frame draws of a decal: the record without its batch.
struct qxDecalQuad
{
    qxVector3 corners[4];
    float uv[4][2] = {};
    qxColor colour{1.0f, 1.0f, 1.0f, 1.0f};
};

// One texture and shader with the quads submitted for it this frame, in submission order.
struct qxDecalBatch
{
    std::unique_ptr<qxTexture> texture;
    qxShader* shader = nullptr; // the decal renderer's
    std::vector<qxDecalQuad> quads;
};

class qxDecal
{
  public:
    // Queues the quad with its batch for this frame (nothing without a batch). Submitting twice draws twice.
    void Submit() const;

    qxDecalBatch* batch = nullptr;
    // Corner 0 is opposite corner 3.
    qxVector3 corners[4];
    float uv[4][2] = {};
    qxColor colour{1.0f, 1.0f, 1.0f, 1.0f};
};
