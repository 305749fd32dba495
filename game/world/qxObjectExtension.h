// qxObjectExtension: behaviour that several kinds of world objects share, kept as a chain of small objects the
// owner asks to render and tells when it is knocked loose (a lamp's flares and glow, a traffic light, a hit
// sound). Chainable extensions belong to one object; a non-chainable one (a hit sound) may be shared by many
// objects and is always the last link, so its next pointer is never written.
#pragma once

#include "base/qxVector3.h"

#include <cstdint>

class qxObjectExtension
{
  public:
    explicit qxObjectExtension(bool chainable) : m_chainable(chainable ? 1 : 0) {}
    virtual ~qxObjectExtension() = default;

    qxObjectExtension(const qxObjectExtension&) = delete;
    qxObjectExtension& operator=(const qxObjectExtension&) = delete;

    // While the owner is drawn.
    virtual void Render() {}
    // When the owner is knocked loose.
    virtual void OnHit(const qxVector3&) {}
    virtual void Disable() {}
    virtual void Enable() {}

    // Links b behind the end of a's chain. When a's last link is not chainable and b's head is, b's chain
    // takes that link at its end and goes where it stood (a non-chainable link stays last); when neither is
    // chainable, "Extension loop not possible!!" and nothing changes.
    static void AppendChain(qxObjectExtension* a, qxObjectExtension* b);
    // Render on every link in order.
    static void RenderChain(qxObjectExtension* chain);
    // For every link in order: Disable, then OnHit.
    static void HitChain(qxObjectExtension* chain, const qxVector3& position);

    bool IsChainable() const { return m_chainable != 0; }
    qxObjectExtension* GetNext() const { return m_next; }

  private:
    qxObjectExtension* m_next = nullptr;
    uint8_t m_chainable;
};
