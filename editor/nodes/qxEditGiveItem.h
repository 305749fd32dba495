// qxEditGiveItem: the node of the item gift (qxGiveItem): an action that shows the item it gives. Normal links go
// into the runtime targets, Subject links name the triggers asked for the cars, in the order made. Its links skip
// the targets' consent.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxGiveItem.h"

#include <iterator>

class qxEditGiveItem : public qxEditNodeOf<qxGiveItem>
{
  public:
    static constexpr int32_t kDialog = 240;
    static constexpr int32_t kItemControl = 1083;

    static constexpr const char16_t* kItemNames[] = {u"Nothing", u"No special", u"No weapon", u"Boost",
                                                     u"Rock",    u"Airstrike",  u"Flamer",    u"Mines",
                                                     u"Minigun", u"Missile",    u"Rocket"};
    static_assert(std::size(kItemNames) == qxGiveItem::kItemKinds);

    explicit qxEditGiveItem(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditGiveItem"; }
    // The item chosen from its names; the last-only flag has no control and is kept.
    bool EditSettings(qxEditorUserInterface& ui) override;
    // The item's name (empty for a value that names none).
    void RefreshSummary() override;
};
