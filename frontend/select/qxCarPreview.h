// qxCarPreview: the turning 3-D view of a car in the select screens' car sections. It renders the shown car, in
// front of the game world's sky (the select menu's evening), into a texture of its own (with a depth surface of the
// same size) that the section draws as a sprite, turns by itself at one radian per second and follows the mouse while
// the player drags it. It also keeps the list of car types the player may choose from and which of them (and which
// paint job) is chosen, and a car a mission forces in place of the choice.
#pragma once

#include "base/qxPoint.h"
#include "base/qxString.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxCamera;
class qxCarType;
class qxCarTypeTable;
class qxDepthStencil;
class qxEngine;
class qxGameWorld;
class qxMeshInstance;
class qxTexture;

// What a car section and its preview work with. Every member may be null: without an engine nothing is loaded,
// rendered or read from the input (the selection logic still works: the headless tests); without a game world
// the model has no parent parameters and no sky is rendered; without car types (or with an empty table) the
// selectable list is empty and the section is disabled.
struct qxCarSectionServices
{
    qxEngine* engine = nullptr;
    qxCarTypeTable* carTypes = nullptr;
    qxGameWorld* world = nullptr;
};

// The mouse as the preview's drag sees it in one frame, in virtual screen pixels (800 x 600).
struct qxPreviewMouse
{
    bool pressed = false; // the left button (code 255) went down in this frame
    bool held = false;    // the left button is down now
    qxPoint cursor;
    float dx = 0.0f; // this frame's horizontal motion
};

class qxCarPreview
{
  public:
    // The selectable list: the profile's unlocked car names that name existing car types, in that order. When
    // that leaves nothing (no names, or only names of missing types) every car type is offered, so that a
    // profile naming cars that no longer exist still has cars to choose from.
    static std::vector<int32_t> SelectableCars(const qxCarTypeTable* carTypes, const std::vector<qxString>& unlocked);

    // Makes the camera, the render target and depth surface of the size (with a video device), the selectable
    // list, and renders the sky into the camera's environment (with a game world).
    qxCarPreview(const qxCarSectionServices& services, const qxPoint& size, const std::vector<qxString>& unlocked);
    ~qxCarPreview();

    qxCarPreview(const qxCarPreview&) = delete;
    qxCarPreview& operator=(const qxCarPreview&) = delete;

    // The render target; null without a video device.
    qxTexture* GetTexture() const;
    // Where the section draws the texture, for the mouse test.
    void SetScreenPosition(float x, float y);
    const qxPoint& GetScreenPosition() const { return m_position; }
    const qxPoint& GetSize() const { return m_size; }

    // Ignored while a car is forced, or when both equal the current selection; otherwise stores both and shows
    // that car (an index outside the selectable list is refused).
    void SelectCar(int32_t car, int32_t paint);
    // False when this hash is already forced; otherwise shows the type of the hash (a random type when none
    // has it) with the paint job.
    bool ForceCar(int32_t hash, int32_t paint);
    // False when no car is forced; otherwise shows the selected car again.
    bool ReleaseForcedCar();
    bool IsForced() const { return m_forcedHash != kNotForced; }
    int32_t GetForcedHash() const { return m_forcedHash; }

    // A new model instance of the type with the paint job (clamped to the type's paint jobs), the previous one
    // deleted. A type that is not usable shows nothing.
    void ShowCar(const qxCarType* type, int32_t paint);
    // The paint job kept within the type's paint jobs (0 without a type).
    static int32_t ClampPaint(const qxCarType* type, int32_t paint);

    // One frame into the render target: transparent clear, camera, turning by the engine's mouse, the car.
    void Render();
    // The turning alone: starts a drag on a press inside the preview below its top 30 pixels, ends it when the
    // button is up; while dragging the angle follows the motion, otherwise it grows by dt (1 rad/s).
    void Turn(const qxPreviewMouse& mouse, float dt);

    int32_t GetCarCount() const { return static_cast<int32_t>(m_cars.size()); }
    // The car type of selectable index i; null outside the list.
    const qxCarType* GetCar(int32_t i) const;
    // -1 until the first SelectCar.
    int32_t GetSelectedCar() const { return m_selectedCar; }
    int32_t GetSelectedPaint() const { return m_selectedPaint; }
    // The type shown now (the forced one while forced); null before the first.
    const qxCarType* GetShownType() const { return m_shownType; }
    int32_t GetShownPaint() const { return m_shownPaint; }
    // Model instances made so far (a repeated SelectCar makes none).
    int32_t GetShowCount() const { return m_showCount; }
    float GetAngle() const { return m_angle; }
    bool IsDragging() const { return m_dragging; }

    static constexpr int32_t kNotForced = -1;
    // The top band of the preview where a press does not start a drag (the section's buttons lie over it).
    static constexpr float kDragBand = 30.0f;
    static constexpr float kFieldOfView = 20.0f * 3.14159265f / 180.0f; // radians

  private:
    qxCarSectionServices m_services;
    bool m_dragging = false;
    std::unique_ptr<qxCamera> m_camera;
    qxPoint m_size;
    qxPoint m_position;
    std::unique_ptr<qxTexture> m_target;
    std::unique_ptr<qxDepthStencil> m_depth;
    std::unique_ptr<qxMeshInstance> m_model;
    std::vector<int32_t> m_cars; // indices into the car-type table
    float m_angle = 0.0f;
    int32_t m_forcedHash = kNotForced;
    const qxCarType* m_shownType = nullptr;
    int32_t m_shownPaint = 0;
    int32_t m_selectedCar = -1;
    int32_t m_selectedPaint = -1;
    int32_t m_showCount = 0;
};
