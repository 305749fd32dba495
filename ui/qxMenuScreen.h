// qxMenuScreen: the layer of an option-style menu page. It owns its widgets, keeps one focused, moves the
// focus with the mouse, the wheel, hot keys and up/down, fades in, and draws itself into a pooled render
// target from the front end's shared pool that it then puts on the screen with the layer's fade alpha.
#pragma once

#include "base/qxPoint.h"
#include "core/qxMLP.h"
#include "ui/qxUI.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxDepthStencil;
class qxEngine;
class qxMenuShared;
class qxTexture;
class qxVideoDevice;
class qxWidget;

class qxMenuScreen : public qxMLP
{
  public:
    // The screen draws, listens and plays through the engine, and shares targets, pointer and slider preview
    // with the other screens of its front end; both must outlive it and its widgets.
    qxMenuScreen(qxEngine& engine, qxMenuShared& shared, const qxString& name, const qxString& backgroundName);
    // A target still held goes back to the pool; the widgets go with the screen.
    ~qxMenuScreen() override;

    void Input() override;
    void Update() override;
    void Render() override;
    void Activate() override;
    void Deactivate() override;
    void Release() override;

    // The screen takes ownership and becomes the widget's screen.
    void AddWidget(qxWidget* widget);
    // The widget now at that index; an index outside the list adds nothing.
    void AddHotKey(int32_t code, int32_t widgetIndex);
    bool SetFocus(int32_t index);
    void FocusNext();
    void FocusPrevious();

    void SetKeyboardInput(bool on) { m_keyboardOn = on; }
    void SetMouseInput(bool on) { m_mouseOn = on; }
    void SetCursorVisible(bool on) { m_cursorOn = on; }
    bool IsKeyboardInput() const { return m_keyboardOn; }
    bool IsMouseInput() const { return m_mouseOn; }
    bool IsCursorVisible() const { return m_cursorOn; }
    // Used as given on Activate: an index with no widget there focuses nothing.
    void SetInitialFocus(int32_t index) { m_initialFocus = index; }
    int32_t GetFocus() const { return m_focus; }
    qxWidget* GetWidget(int32_t index) const;
    qxEngine& GetEngine() const { return m_engine; }
    qxUI UI() const { return qxUI(&m_engine); }
    int32_t GetWidgetCount() const { return static_cast<int32_t>(m_widgets.size()); }
    int32_t GetActivationCount() const { return m_activations; }
    qxTexture* GetRenderTarget() const { return m_target; }
    // The part of the target the screen uses: the screen size when the target was made.
    qxIntPoint GetTargetSize() const { return m_targetSize; }

    qxMenuShared& GetShared() const { return m_shared; }

  protected:
    virtual void DrawContents();
    virtual void DrawBackground();
    virtual void DrawWidgets();
    virtual void DrawCursor();

  private:
    // The index `steps` away from the focus, wrapped into the list (which must not be empty).
    int32_t FocusIndexAfter(int64_t steps) const;
    void TakeTarget();
    void GiveTargetBack();

    qxEngine& m_engine;
    qxMenuShared& m_shared;
    int32_t m_focus = -1;
    struct HotKey
    {
        int32_t code;
        qxWidget* widget;
    };
    std::vector<HotKey> m_hotKeys;
    bool m_cursorOn = true;
    bool m_keyboardOn = true;
    bool m_mouseOn = true;
    std::vector<std::unique_ptr<qxWidget>> m_widgets;
    int32_t m_initialFocus = 0;
    int32_t m_activations = 0;
    qxTexture* m_target = nullptr;
    qxDepthStencil* m_depth = nullptr;
    qxIntPoint m_targetSize;
    qxString m_backgroundName;
    std::unique_ptr<qxTexture> m_background;
};
