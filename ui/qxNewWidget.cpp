// qxNewWidget: ids, messages, watched keys and the clean-up that keeps stacks and panels free of deleted
// widgets.
#include "ui/qxNewWidget.h"

#include "core/qxEngine.h"
#include "core/qxInputDevice.h"
#include "core/qxMessageIds.h"
#include "core/qxVideoDevice.h"
#include "ui/qxNewPanel.h"
#include "ui/qxUI.h"
#include "ui/qxWidgetMessages.h"

#include <algorithm>

namespace
{
// Gives widgets their ids and keeps the live ones in a process-wide list, so a dying container can
// be cleared from all that point to it. Engine access climbs the parents to the root, whereas
// messages go straight to the owner. Owner and parent are separate links, and either may be null.
int32_t s_nextId = 0;

std::vector<qxNewWidget*>& LiveWidgets()
{
    // A local static is built on first use, so it is ready even for a widget constructed during
    // static initialisation.
    static std::vector<qxNewWidget*> widgets;
    return widgets;
}

void RegisterNames()
{
    // The initialiser runs on the first call only; later calls cost just a check.
    static const bool registered = [] {
        RegisterMessageName(qxItemClicked, u"qxItemClicked");
        RegisterMessageName(qxItemDoubleClicked, u"qxItemDoubleClicked");
        RegisterMessageName(qxItemStateChanged, u"qxItemStateChanged");
        RegisterMessageName(qxKeyDownMessage, u"qxKeyDownMessage");
        RegisterMessageName(qxKeyPressedMessage, u"qxKeyPressedMessage");
        RegisterMessageName(qxKeyUpMessage, u"qxKeyUpMessage");
        return true;
    }();
    (void)registered;
}
} // namespace

// Ids count up from 0 in order of construction, and a destroyed widget's id is not handed out
// again.
qxNewWidget::qxNewWidget() : m_id(s_nextId++)
{
    LiveWidgets().push_back(this);
}

qxNewWidget::~qxNewWidget()
{
    std::vector<qxNewWidget*>& live = LiveWidgets();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    qxFocusStack::ForgetEverywhere(this);
    // The cast needs a living parent. When a container dies first, ForgetContainer has to have
    // nulled this pointer, or the cast would read freed memory.
    if (auto* const panel = dynamic_cast<qxNewPanel*>(GetParent()))
        panel->RemoveChild(this);
}

void qxNewWidget::ForgetContainer(const qxNewWidget* container)
{
    // Both links are tested on each widget, because its owner and its parent can be different
    // containers.
    for (qxNewWidget* const widget : LiveWidgets())
    {
        if (widget->m_owner == container)
            widget->m_owner = nullptr;
        if (widget->GetParent() == container)
            widget->SetParent(nullptr);
    }
}

qxNewWidget* qxNewWidget::Root()
{
    qxNewWidget* const parent = GetParent();
    return parent != nullptr ? parent->Root() : this;
}

const qxNewWidget* qxNewWidget::Root() const
{
    const qxNewWidget* const parent = GetParent();
    return parent != nullptr ? parent->Root() : this;
}

qxUI qxNewWidget::UI() const
{
    // Only the root's engine is read, so an engine set on a widget with a parent has no effect
    // while it stays there.
    return qxUI(Root()->m_engine);
}

float& qxNewWidget::HoverTimer()
{
    // One timer serves the whole tree, since each widget gets a reference to the root's.
    return Root()->m_hoverTimer;
}

qxPoint qxNewWidget::Pointer() const
{
    const qxUI ui = UI();
    qxInputDevice* const input = ui.Input();
    if (input == nullptr)
        return {};
    const qxIntPoint cursor = input->GetCursorPosition();
    const qxVideoDevice* const video = ui.Video();
    // Without a video device the screen counts as 800 x 600, which leaves the cursor unscaled.
    const qxIntPoint screen = video != nullptr ? video->GetBackBufferSize() : qxIntPoint{800, 600};
    // A back buffer without area would mean dividing by zero below, so the raw cursor position is
    // returned.
    if (screen.x <= 0 || screen.y <= 0)
        return {static_cast<float>(cursor.x), static_cast<float>(cursor.y)};
    // On a 1600 x 1200 back buffer, a cursor at (800, 300) becomes (400, 150).
    return {static_cast<float>(cursor.x) * 800.0f / static_cast<float>(screen.x),
            static_cast<float>(cursor.y) * 600.0f / static_cast<float>(screen.y)};
}

qxRect qxNewWidget::GetHitRect() const
{
    qxPoint position;
    qxPoint size;
    GetHitArea(position, size);
    return MakeRect(position, size);
}

bool qxNewWidget::ParentDragging() const
{
    return GetParent() != nullptr && GetParent()->IsDragging();
}

void qxNewWidget::Send(int32_t id, void* payload, int32_t size) const
{
    if (m_owner == nullptr)
        return;
    RegisterNames();
    m_owner->Handle(id, payload, size, 0);
}

void qxNewWidget::SendClicked(int32_t id) const
{
    // The payload lives on this stack frame, so a handler must copy what it wants to keep after
    // the call.
    qxItemPayload payload{m_id};
    Send(id, &payload, sizeof(payload));
}

void qxNewWidget::SendStateChanged(int32_t index, uint8_t flag) const
{
    qxItemStatePayload payload{m_id, index, flag};
    Send(qxItemStateChanged, &payload, sizeof(payload));
}

void qxNewWidget::PlaySound(const qxString& name) const
{
    if (m_enabled && m_visible)
        UI().PlayWidgetSound(name);
}

void qxNewWidget::RunWatchedKeys(const qxFocusStack& stack)
{
    qxInputDevice* const input = UI().Input();
    // With more than one entry on the stack another widget has taken the focus, and the keys stay
    // silent.
    if (m_owner == nullptr || stack.Size() != 1 || input == nullptr)
        return;
    // The owner's handler runs inside this loop, so it must not add watched keys to this widget or
    // delete it: either would invalidate the iteration.
    for (const qxWatchedKey& key : m_watchedKeys)
    {
        qxKeyPayload payload{m_id, key.code};
        // Each entry has one mode; hearing both press and release of a key takes two entries.
        if (key.mode == qxWatchRelease && input->WasReleased(key.code))
        {
            // Played directly rather than through PlaySound, so a disabled or hidden widget's
            // watched keys still sound.
            UI().PlayWidgetSound(key.sound);
            Send(qxKeyUpMessage, &payload, sizeof(payload));
        }
        else if (key.mode == qxWatchPress && input->WasPressed(key.code))
        {
            UI().PlayWidgetSound(key.sound);
            Send(qxKeyDownMessage, &payload, sizeof(payload));
        }
        else if (key.mode == qxWatchHeld && input->IsDown(key.code))
        {
            // Sent on every call while the key is down, not once per press.
            Send(qxKeyPressedMessage, &payload, sizeof(payload));
            UI().PlayWidgetSound(key.sound);
        }
    }
}
