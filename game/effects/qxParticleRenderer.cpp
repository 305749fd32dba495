// qxParticleRenderer: buffers, gathering and drawing.
#include "effects/qxParticleRenderer.h"

#include "base/qxMatrix.h"
#include "base/qxQuaternion.h"
#include "core/qxIndexBuffer.h"
#include "core/qxMessages.h"
#include "core/qxVertexBuffer.h"
#include "core/qxVertexDeclaration.h"
#include "core/qxVideoDevice.h"
#include "effects/qxParticle.h"
#include "effects/qxQuadVertices.h"
#include "render/qxCamera.h"
#include "render/qxShader.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

// 16384 sprites of four vertices make 65536, exactly what 16-bit indices can address (0 to 65535).
// A larger kMaxSprites would need wider indices.
constexpr int32_t kVertices = qxParticleRenderer::kMaxSprites * 4;
// Indexed by render mode, so the order of the names must follow the mode numbers.
constexpr const char16_t* kShaderNames[qxParticleRenderer::kRenderModes] = {u"qxParticle_Mod.QXS",
                                                                            u"qxParticle_Add.QXS"};
constexpr qxMatrix kIdentity;

// Forces a particle's mode into the range of the shader array: 5 becomes 1 and -3 becomes 0, so
// Draw can index with it unchecked.
int16_t ClampMode(int16_t mode)
{
    return std::clamp<int16_t>(mode, 0, qxParticleRenderer::kRenderModes - 1);
}

} // namespace

// m_stride is computed from m_floatColour, so that field must stay declared before it. The strides
// are the sizes of the two vertex structs, 12 + 16 + 8 and 12 + 4 + 8 bytes.
qxParticleRenderer::qxParticleRenderer(qxVideoDevice& device)
    : m_device(device), m_floatColour((device.GetCaps() & qxCapsHardwareVertexShaders) != 0),
      m_stride(m_floatColour ? 36 : 24)
{
    m_textureId = AddParam(u"Tex0", 3, false);
    m_worldId = AddParam(u"World", 3, false);
    m_vertices = device.NewDynamicVertexBuffer(m_stride, kVertices, true);
    m_indices.reset(CreateQuadIndices(device, kMaxSprites));
    m_declaration.reset(device.CreateVertexDeclaration(ColouredQuadElements(m_floatColour)));
    for (int32_t mode = 0; mode < kRenderModes; ++mode)
    {
        // A shader that fails to load leaves its slot null; Draw then skips the batches of that
        // mode.
        std::unique_ptr<qxShader>& shader = m_shaders[static_cast<size_t>(mode)];
        shader.reset(device.LoadShader(kShaderNames[mode]));
        if (shader != nullptr)
            shader->SetParent(this);
    }
}

// Defined here because the header only forward-declares the owned types, and unique_ptr needs them
// complete to delete them.
qxParticleRenderer::~qxParticleRenderer() = default;

void qxParticleRenderer::Gather(const qxCamera& camera, const std::vector<qxParticle*>& particles)
{
    // Cleared before any early return, so a gather that finds nothing or cannot lock the buffer
    // leaves Draw with no batches from the previous group.
    m_batches.clear();
    int64_t wanted = 0;
    for (qxParticle* const particle : particles)
    {
        if ((particle->flags & qxParticle::kVisible) != 0)
        {
            // WriteSprites tests kGathered rather than kVisible, because a kOnce particle loses
            // kVisible right here and must still be written this time.
            particle->flags |= qxParticle::kGathered;
            wanted += static_cast<int64_t>(particle->sprites.size());
            if ((particle->flags & qxParticle::kOnce) != 0)
                particle->flags = static_cast<uint16_t>(particle->flags & ~qxParticle::kVisible);
        }
        else
            particle->flags = static_cast<uint16_t>(particle->flags & ~qxParticle::kGathered);
    }
    if (wanted == 0)
        return;
    // With 20000 sprites wanted, 16384 are reserved and 3616 are added to the dropped count.
    const int32_t sprites = static_cast<int32_t>(std::min<int64_t>(wanted, kMaxSprites));
    m_dropped += wanted - sprites;
    if (m_vertices == nullptr || m_vertices->vertices == nullptr)
        return;

    // The camera's orientation followed by the half turn its view adds, undone: view-plane offsets to world.
    qxQuaternion view = camera.orientation;
    view.RotateAxisPost({0.0f, 1.0f, 0.0f}, std::numbers::pi_v<float>);
    const qxMatrix m = view.Conjugate().ToMatrix();

    void* const locked = m_vertices->Lock(sprites * 4);
    if (locked == nullptr)
        return;
    // The vertex type must match the stride and declaration chosen in the constructor; all three
    // follow m_floatColour.
    const int32_t written = m_floatColour
                                ? WriteSprites(static_cast<qxFloatColourVertex*>(locked), particles, sprites, m)
                                : WriteSprites(static_cast<qxPackedColourVertex*>(locked), particles, sprites, m);
    m_vertices->vertices->Unlock();
    // The start of this reservation has to be saved before the write position moves past it, since
    // Draw needs it later.
    m_baseVertex = m_vertices->writePosition;
    m_vertices->vertices->SetBaseVertex(m_baseVertex);
    m_vertices->writePosition += written * 4;
}

template <typename Vertex>
int32_t qxParticleRenderer::WriteSprites(Vertex* out, const std::vector<qxParticle*>& particles, int32_t sprites,
                                         const qxMatrix& m)
{
    int32_t written = 0;
    Batch batch;
    for (qxParticle* const particle : particles)
    {
        if ((particle->flags & qxParticle::kGathered) == 0)
            continue;
        if (written == sprites)
            break;
        const int16_t mode = ClampMode(particle->renderMode);
        // Only neighbouring particles share a batch, so textures A, A, B, A give three batches.
        // Nothing is sorted, which keeps the drawing order equal to the particle order.
        if (batch.count > 0 && (particle->texture != batch.texture || mode != batch.renderMode))
        {
            m_batches.push_back(batch);
            batch.count = 0;
        }
        // Also true after a particle without sprites: its batch is still empty and is simply
        // overwritten, so no empty batch reaches the list.
        if (batch.count == 0)
        {
            batch.texture = particle->texture;
            batch.renderMode = mode;
            batch.first = written;
        }
        const bool turned = particle->angle != 0.0f;
        const float c = turned ? std::cos(particle->angle) : 1.0f;
        const float s = turned ? std::sin(particle->angle) : 0.0f;
        for (const qxParticleSprite& sprite : particle->sprites)
        {
            if (written == sprites)
                break;
            const float x0 = 2.0f * sprite.x;
            const float x1 = 2.0f * (sprite.x + sprite.width);
            const float y0 = 2.0f * sprite.y;
            const float y1 = 2.0f * (sprite.y + sprite.height);
            // The corner order has to fit the index pattern 0, 1, 2, 1, 3, 2: both corners at x0,
            // then both at x1. The lower edge takes tv1 and the upper one tv0.
            const float corners[4][4] = {{x0, y0, sprite.tu0, sprite.tv1},
                                         {x0, y1, sprite.tu0, sprite.tv0},
                                         {x1, y0, sprite.tu1, sprite.tv1},
                                         {x1, y1, sprite.tu1, sprite.tv0}};
            for (const auto& corner : corners)
            {
                // Turned: (X, Y) -> (X cos a + Y sin a, -X sin a + Y cos a); c = 1, s = 0 otherwise.
                const float x = corner[0] * c + corner[1] * s;
                const float y = -corner[0] * s + corner[1] * c;
                // The offset lies in the view plane and has no depth, so only the first two rows
                // of the matrix contribute.
                const qxVector3 offset(x * m.m[0][0] + y * m.m[1][0], x * m.m[0][1] + y * m.m[1][1],
                                       x * m.m[0][2] + y * m.m[1][2]);
                (out++)->Set(particle->position + offset, particle->colour, corner[2], corner[3]);
            }
            ++written;
            ++batch.count;
        }
    }
    // The loop stores a batch only when the next one begins, so the last is still open here.
    if (batch.count > 0)
        m_batches.push_back(batch);
    return written;
}

void qxParticleRenderer::Draw(const qxRenderPayload& payload)
{
    // A non-empty batch list means Gather has locked and filled the buffer, so its inner vertices
    // pointer needs no test of its own.
    if (m_batches.empty() || m_vertices == nullptr)
        return;
    // The indices count from 0 for each reservation, and the base vertex shifts them to it: with a
    // base of 400, sprite 10 starts at vertex 440.
    m_vertices->vertices->SetBaseVertex(m_baseVertex);
    m_device.SetStreamSource(0, m_vertices->vertices.get());
    m_device.SetIndices(m_indices.get());
    m_device.SetVertexDeclaration(m_declaration.get());
    const auto style = static_cast<uint32_t>(payload.styleId);
    for (const Batch& batch : m_batches)
    {
        qxShader* const shader = m_shaders[static_cast<size_t>(batch.renderMode)].get();
        // A batch is drawn only if its shader has a pass bit for this style in common with the
        // payload.
        if (shader == nullptr || (shader->GetPassMask(style) & static_cast<uint32_t>(payload.passMask)) == 0)
            continue;
        SetTexture(m_textureId, batch.texture);
        // Gather has already placed the vertices in world space, so the world matrix must not move
        // them again.
        SetMatrix(m_worldId, &kIdentity);
        m_device.SetShader(shader, payload.pass, style);
        // Six indices and four vertices per sprite: a batch of 3 starting at sprite 10 uses 18
        // indices from 60 and 12 vertices from 40.
        m_device.DrawIndexed({batch.first * 6, batch.count * 6}, {batch.first * 4, batch.count * 4}, qxTriangleList);
    }
}
