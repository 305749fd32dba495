// qxHUDLink: shows the texts of other triggers (a count, a timer) at a corner of the screen, or the entities
// they report as blips on the mini-map. Without linked triggers it shows whoever fired it, each sender once.
#pragma once

#include "base/qxColor.h"
#include "base/qxString.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxTexture;
struct qxRenderPayload;

class qxHUDLink : public qxTrigger
{
    QX_DECLARE_CLASS(qxHUDLink)
    QX_DECLARE_MESSAGE_MAP(qxHUDLink, qxTrigger)

  public:
    // 0 text at the top right, 1 text 50 pixels lower, 2 mini-map blips, 3 and 4 nothing drawn.
    static constexpr int32_t kHudSlots = 5;
    // The qxTriggerText modes: 0 increment, 1 decrement, 2 value out of maximum.
    static constexpr int32_t kLinkModes = 3;
    static constexpr int32_t kRenderPass = 30;
    // The texts' place on the 800 x 600 virtual screen: right-aligned this far from the right edge, at the
    // slot's height.
    static constexpr float kRightMargin = 10.0f;
    static constexpr float kTextY[2] = {10.0f, 60.0f};

    explicit qxHUDLink(qxScriptServices* services = nullptr);
    ~qxHUDLink() override;

    // While enabled: mirrors, shows, reloads the blip texture, adds the sender when nothing is linked (once)
    // and fires the targets.
    virtual void Trigger(int32_t sender);
    virtual void Reset() { shown = 0; }
    virtual void Render(int32_t pass);

    qxTexture* GetTexture() const { return m_texture.get(); }

    // Not saved: set by a trigger, cleared by a reset.
    uint8_t shown = 0;
    // Not saved: the triggers whose information is shown; a copy of the linked ones after loading.
    std::vector<int32_t> shownTriggers;

    // The blip texture for the map slot.
    qxString imageName;
    qxColor colour{1.0f, 1.0f, 1.0f, 1.0f};
    // After loading, the remainder modulo kHudSlots (a negative value stays negative and selects no slot).
    int32_t hudSlot = 2;
    // After loading, the remainder modulo kLinkModes.
    int32_t linkMode = 0;
    std::vector<int32_t> linkedTriggers;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnReset();
    void OnRender(const qxRenderPayload& render, const qxMessageContext&);
    void RenderTexts();
    void RenderBlips();

    std::unique_ptr<qxTexture> m_texture;
};
