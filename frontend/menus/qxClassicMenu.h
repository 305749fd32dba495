// qxClassicMenu: the animated list menu the main and options menus share. Its items slide in from the left,
// the current one swells and glows, the item pictures cross-fade, and the whole menu is drawn into a pooled
// off-screen target that is then put on the screen with the layer's fade. Keys, repeat and the mouse move the
// current item; Select is the subclass's.
#pragma once

#include "base/qxPoint.h"
#include "base/qxRect.h"
#include "core/qxMLP.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxDepthStencil;
class qxEngine;
class qxFont;
class qxMenuShared;
class qxTexture;

// The effect band's position, shared by every classic menu so that it runs on across menu switches.
struct qxClassicMenuEffect
{
    float position = 0.0f;
    // Back to the left of the screen at a random distance.
    void Restart();
};

class qxClassicMenu : public qxMLP
{
  public:
    // Kinds: 0 the main menu, 1 the options menu. The engine, the shared targets, the effect and the caption
    // font (null: the engine's HUD font) outlive the menu.
    qxClassicMenu(qxEngine& engine, qxMenuShared& shared, qxClassicMenuEffect& effect, const qxString& name,
                  int32_t kind, int32_t itemCount, float top, qxFont* font);
    ~qxClassicMenu() override;

    void Input() override;
    void Update() override;
    void Render() override;
    void Activate() override;
    void Deactivate() override;
    void Release() override;

    // Makes the item current and remembers it for the picture cross-fade; plays "MenuOver.WAV" unless silent.
    void Highlight(int32_t index, bool silent);
    // Acts on the current item.
    virtual void Select() = 0;

    int32_t GetCurrentItem() const { return m_current; }
    void SetCurrentItem(int32_t index) { m_current = index; }
    int32_t GetItemCount() const { return static_cast<int32_t>(m_items.size()); }
    bool IsItemEnabled(int32_t index) const;
    void SetItemEnabled(int32_t index, bool on);
    // The item's caption rectangle in the 800 x 600 menu space, where the mouse finds it.
    qxIntRect GetItemRect(int32_t index) const;
    float GetItemSlide(int32_t index) const;
    int32_t GetUseCount() const { return m_useCount; }
    qxTexture* GetRenderTarget() const { return m_target; }

  protected:
    virtual void DrawContents();
    qxEngine& GetEngine() const { return m_engine; }
    void PlayMenuSound(const qxString& name) const;
    void SetBackgroundName(const qxString& name) { m_backgroundName = name; }

  private:
    struct Item
    {
        qxString caption;
        std::unique_ptr<qxTexture> image;
        float scale = 1.0f;
        float glow = 0.0f;
        float slide = 0.0f;
        bool enabled = true;
    };
    struct Highlighted
    {
        int32_t item;
        float weight;
    };

    // The next enabled item `direction` steps away (wrapping); the current one when none is enabled.
    int32_t NextEnabled(int32_t from, int32_t direction) const;
    void UpdateItems(float step);
    qxFont* CaptionFont() const;

    qxEngine& m_engine;
    qxMenuShared& m_shared;
    qxClassicMenuEffect& m_effect;
    qxFont* m_font;
    int32_t m_kind;
    std::vector<Item> m_items;
    int32_t m_current = 0;
    std::vector<Highlighted> m_highlights;
    float m_top;
    float m_fadeIn = 0.0f;
    std::unique_ptr<qxTexture> m_background;
    std::unique_ptr<qxTexture> m_effectTexture;
    qxString m_backgroundName;
    qxTexture* m_target = nullptr;
    qxDepthStencil* m_depth = nullptr;
    qxIntPoint m_targetSize;
    int32_t m_useCount = 0;
};
