// qxCamera: the engine's view. Owners write the position (frustum.position) and orientation, change the
// settings through the setters and call Update, which rebuilds the matrices, planes and corners.
#pragma once
#include "base/qxMath.h"
#include "render/qxFrustum.h"
#include "render/qxSpatial.h"
#include <cstdint>

class qxCamera
{
  public:
    qxCamera();
    virtual ~qxCamera() = default;
    qxCamera(const qxCamera&) = default;
    qxCamera& operator=(const qxCamera&) = default;

    // Radians, clamped to [1 degree, 150 degrees].
    virtual void SetFov(float fov);
    // View matrix, projection matrix, frustum planes and corners, in that order.
    virtual void Update();

    void SetDefaults();
    void SetNear(float nearDistance) { m_near = nearDistance; }
    // Also the five derived distances.
    void SetFar(float farDistance);
    void SetAspect(float aspect) { m_aspect = aspect; }
    // The aspect follows the rectangle; a rectangle without height keeps the old aspect.
    void SetViewportRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void SetRotation(const qxQuaternion& rotation) { orientation = rotation; }
    void SetScale(const qxVector3& factors) { scale = factors; }
    void SetOrthographic(bool on, float width, float height);

    // Pixels from the viewport's top-left corner. A point behind the camera comes out mirrored: callers that
    // care test its depth first.
    qxPoint ProjectPoint(const qxVector3& point) const;
    // {min x, min y, max x, max y} of the projected corners.
    qxRect ProjectBox(const qxBox& box) const;
    void CopyCamera(const qxCamera& source) { *this = source; }

    float GetFov() const { return m_fov; }
    float GetAspect() const { return m_aspect; }
    float GetNear() const { return m_near; }
    float GetFar() const { return m_far; }
    // far x 0.375, 1/3, 0.25, 1/6 and 0.125.
    float GetDerivedDistance(int32_t i) const { return m_derived[i]; }
    const qxIntRect& GetViewportRect() const { return m_viewport; }
    const qxMatrix& GetView() const { return m_view; }
    const qxMatrix& GetProjection() const { return m_projection; }
    const qxVector3* GetCorners() const { return m_corners; }
    bool IsOrthographic() const { return (m_flags & 1) != 0; }

    qxFrustum frustum;
    qxQuaternion orientation;
    qxVector3 scale{1.0f, 1.0f, 1.0f};

  protected:
    void BuildViewMatrix();
    void BuildProjectionMatrix();
    void ComputeFrustumCorners();

    float m_fov = 0.0f;
    float m_aspect = 1.0f;
    float m_near = 1.0f;
    float m_far = 8192.0f;
    float m_derived[5] = {};
    qxIntRect m_viewport;
    qxMatrix m_projection;
    qxMatrix m_view;
    qxVector3 m_corners[8];
    uint8_t m_flags = 0;
    float m_orthoWidth = 0.0f;
    float m_orthoHeight = 0.0f;
};
