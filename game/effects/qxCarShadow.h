// qxCarShadow: the dark blobs under cars. Visible cars hand in one quad each (four ground points, corner 0
// opposite corner 3) while the scene is tested; the quads go into reservations of 64 in a small dynamic
// buffer and are drawn with one material in every pass it takes part in, until the next update.
#pragma once

#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "render/qxShaderParams.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxIndexBuffer;
class qxShader;
class qxTexture;
class qxVertexDeclaration;
class qxVideoDevice;
struct qxDynamicBuffer;
struct qxRenderPayload;

class qxCarShadow : public qxShaderParams, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxCarShadow)
    QX_DECLARE_MESSAGE_MAP(qxCarShadow, qxMessageReceiver)

  public:
    static constexpr int32_t kVertices = 3072;
    static constexpr int32_t kQuads = kVertices / 4;
    static constexpr int32_t kReservation = 256;
    static constexpr int32_t kQuadsPerReservation = kReservation / 4;
    // Reservations one frame can hold before the buffer would restart over quads still to be drawn.
    static constexpr int32_t kMaxReservations = (kVertices - 1) / kReservation;

    // Loads "CarShadow.QXT" and "qxCarShadow.QXS" through the device.
    explicit qxCarShadow(qxVideoDevice& device);
    ~qxCarShadow() override;

    // Writes the quad with texture coordinates (0, 0), (0, 1), (1, 0), (1, 1). A full reservation is closed
    // and a new one opened; quads beyond what the buffer holds for one frame are dropped (and counted).
    void AddQuad(const qxVector3 corners[4]);
    // The frame's quads are forgotten.
    void Update();
    // Closes the open reservation once, then draws every reservation of the frame when the material takes
    // part in the pass.
    void Draw(const qxRenderPayload& payload);

    int32_t GetQuadCount() const { return m_quadCount; }
    int64_t GetDroppedQuads() const { return m_dropped; }
    qxDynamicBuffer* GetVertices() const { return m_vertices.get(); }
    qxIndexBuffer* GetIndices() const { return m_indices.get(); }
    qxShader* GetShader() const { return m_shader.get(); }
    qxTexture* GetTexture() const { return m_texture.get(); }

  private:
    struct Reservation
    {
        int32_t base; // first vertex in the buffer
        int32_t quads;
    };

    void OnUpdate();
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    bool Open();
    void Close();

    qxVideoDevice& m_device;
    std::unique_ptr<qxDynamicBuffer> m_vertices;
    std::unique_ptr<qxIndexBuffer> m_indices;
    std::unique_ptr<qxVertexDeclaration> m_declaration;
    std::unique_ptr<qxTexture> m_texture;
    std::unique_ptr<qxShader> m_shader;
    int32_t m_textureId;
    int32_t m_worldId;
    // The open reservation: its bytes while locked, its first vertex, and the quads written into it.
    uint8_t* m_locked = nullptr;
    int32_t m_base = 0;
    int32_t m_quadCount = 0;
    // Closed reservations drawn by every pass until the next update; a render closes the open one.
    std::vector<Reservation> m_closed;
    bool m_drawn = false;
    int64_t m_dropped = 0;
};
