// qxNewWidget: the base of the section-menu widgets: layout, background, enable and visibility, the panel
// that hears its messages, a process-wide id, and watched keys that become messages while no widget holds
// the focus stack.
#pragma once

#include "base/qxRect.h"
#include "ui/qxFocusStack.h"
#include "ui/qxNewLayout.h"
#include "ui/qxNewSprite.h"
#include "ui/qxUI.h"

#include <cstdint>
#include <vector>

class qxEngine;
class qxNewPanel;

// Modes of watched keys.
enum : int32_t
{
    qxWatchRelease = 0,
    qxWatchPress = 1,
    qxWatchHeld = 2,
};

struct qxWatchedKey
{
    int32_t mode = qxWatchPress;
    int32_t code = -1;
    qxString sound;
};

class qxNewWidget : public qxNewLayout
{
  public:
    qxNewWidget();
    // Leaves every focus stack and its parent panel's child list.
    ~qxNewWidget() override;

    virtual void Input(qxFocusStack& stack) = 0;
    virtual void Update() {}
    virtual void Draw() = 0;

    void SetOwner(qxNewPanel* owner) { m_owner = owner; }
    qxNewPanel* GetOwner() const { return m_owner; }
    virtual void SetEnabled(bool on) { m_enabled = on; }
    virtual void SetVisible(bool on) { m_visible = on; }
    bool IsEnabled() const { return m_enabled; }
    bool IsVisible() const { return m_visible; }
    bool IsContainer() const { return m_container; }
    int32_t GetId() const { return m_id; }
    qxNewSprite& Background() { return m_background; }
    void WatchKey(const qxWatchedKey& key) { m_watchedKeys.push_back(key); }

    // The absolute rectangle clamped to the parent.
    qxRect GetHitRect() const;
    // The pointer in virtual screen coordinates (the origin without an engine).
    qxPoint Pointer() const;

    // The root of the widget's tree (the widget itself without a parent) is its screen: the host hands the
    // engine to it, and every widget of the tree reaches the engine through it.
    void SetEngine(qxEngine* engine) { m_engine = engine; }
    qxUI UI() const;
    // Seconds since a button of the tree last played its hover sound; the host adds its step.
    float& HoverTimer();
    // Every live widget whose owner or parent is the container forgets it (the container's destructor).
    static void ForgetContainer(const qxNewWidget* container);

  protected:
    // Whether the parent scroll view's thumb is being dragged (its children then take no input).
    bool ParentDragging() const;
    // The watched keys' messages and sounds, only with an owner and a stack of exactly one entry.
    void RunWatchedKeys(const qxFocusStack& stack);
    // To the owner, when there is one.
    void Send(int32_t id, void* payload, int32_t size) const;
    void SendClicked(int32_t id) const;
    void SendStateChanged(int32_t index, uint8_t flag) const;
    // The sound when enabled and visible.
    void PlaySound(const qxString& name) const;

    qxNewSprite m_background;
    bool m_enabled = true;
    bool m_visible = true;
    qxNewPanel* m_owner = nullptr;
    bool m_container = false;
    int32_t m_id;
    std::vector<qxWatchedKey> m_watchedKeys;

  private:
    qxNewWidget* Root();
    const qxNewWidget* Root() const;

    qxEngine* m_engine = nullptr;
    float m_hoverTimer = 10.0f;
};
