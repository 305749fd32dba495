// qxMenuShared: what the option-page screens of one front end share: the pool of off-screen targets the
// screens draw into (a few serve any number of stacked screens), the menu pointer, the sliders' bar and
// looping preview sound, and the column every key-binding row edits. The front end owns one and clears it
// before the video device goes; tests make their own.
#pragma once

#include "base/qxPoint.h"
#include "core/qxTexture.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxDepthStencil;
class qxSoundInstance;
class qxVideoDevice;

class qxMenuShared
{
  public:
    qxMenuShared() = default;
    // Whatever is still held goes (Clear): the owner clears first while the device lives.
    ~qxMenuShared();
    qxMenuShared(const qxMenuShared&) = delete;
    qxMenuShared& operator=(const qxMenuShared&) = delete;

    // A 1024 x 1024 target with its depth surface from the pool (made on the device when the pool has none of
    // that device's), and the part of it a screen of the device's size uses; false without one.
    bool TakeTarget(qxVideoDevice* video, qxTexture*& target, qxDepthStencil*& depth, qxIntPoint& size);
    void ReturnTarget(qxVideoDevice* video, qxTexture* target, qxDepthStencil* depth, const qxIntPoint& size);
    int32_t GetPooledTargetCount() const { return static_cast<int32_t>(m_pool.size()); }
    // "Mouse.QXT", loaded from the device the first time it is asked for.
    qxTexture* GetCursor(qxVideoDevice* video);
    // Deletes the pooled targets and the pointer.
    void Clear();

    // The sliders' shared bar and preview sound, held from the first slider put on a screen to the last one's
    // end; the preview's pitch, pan and volume as last set (kept even without an audio device).
    struct SliderPreview
    {
        int32_t users = 0;
        std::unique_ptr<qxTexture> bar;
        qxSoundInstance* sound = nullptr;
        float pitch = 1.0f;
        float pan = 0.0f;
        float volume = 0.0f;
    };
    SliderPreview slider;
    // The column (0 primary, 1 secondary) every key-binding row edits.
    int32_t keyBindingColumn = 0;

  private:
    // A free target with its depth surface and the logical size it was made for; kept per device so a target
    // never serves a device that did not make it.
    struct PooledTarget
    {
        qxVideoDevice* device;
        qxTexture* target;
        qxDepthStencil* depth;
        qxIntPoint size;
    };
    std::vector<PooledTarget> m_pool;
    std::unique_ptr<qxTexture> m_cursor;
};
