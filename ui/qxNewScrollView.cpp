// qxNewScrollView: content size and offset, clipping through the batcher's viewport, the scroll bar's
// input and drawing.
#include "ui/qxNewScrollView.h"

#include "core/qxInputDevice.h"
#include "core/qxSpriteBatch.h"
#include "ui/qxUI.h"
#include "ui/qxWidgetMessages.h"

#include <algorithm>
#include <cmath>

namespace
{
const qxRect kScreen(0.0f, 0.0f, 800.0f, 600.0f);

// Both edges are clamped, so a part wholly outside the clip collapses to zero height and a
// half-open hit test can no longer find it.
void ClampVertically(qxRect& rect, const qxRect& clip)
{
    rect.top = std::clamp(rect.top, clip.top, clip.bottom);
    rect.bottom = std::clamp(rect.bottom, clip.top, clip.bottom);
}
} // namespace

qxNewScrollView::qxNewScrollView()
{
    qxNewLayout::SetSize({800.0f, 600.0f});
    m_background.color = {1.0f, 1.0f, 1.0f, 0.4f};
    m_thumb.normal.color = {0.0f, 0.0f, 1.0f, 1.0f};
    m_thumb.hover.color = {0.0f, 1.0f, 0.0f, 1.0f};
    m_track.normal.color = {1.0f, 1.0f, 0.0f, 1.0f};
    m_track.hover.color = {0.0f, 1.0f, 1.0f, 1.0f};
    for (qxNewScrollPart* const button : {&m_up, &m_down})
    {
        button->normal.color = {0.0f, 0.0f, 0.0f, 1.0f};
        button->hover.color = {1.0f, 0.0f, 0.0f, 1.0f};
        // Holding an arrow button keeps producing clicks through qxNewMouseState, and Input turns
        // each one into a scroll step.
        button->mouse.repeatOn = true;
    }
}

qxNewScrollView::~qxNewScrollView()
{
    ForgetContainer(this);
}

void qxNewScrollView::SetContentSize(const qxPoint& size)
{
    m_contentSize = size;
    // Either branch returns the view to the top, even when the size is the same as before.
    if (m_contentSize.y > GetHeight())
    {
        m_scrollable = true;
        m_contentOffset.y = 0.0f;
        m_fraction = 0.0f;
        // Two percent of the height makes each step 50 pixels for any content: 1000 gives a
        // divisor of 20, and 1000 / 20 = 50.
        m_stepDivisor = m_contentSize.y * 0.02f;
    }
    else
    {
        // Nothing to scroll: the content sits at the top.
        m_contentSize.y = GetHeight();
        m_scrollable = false;
        m_contentOffset.y = 0.0f;
        m_fraction = 0.0f;
        // Input returns before its drag handling when the view cannot scroll, so a drag in
        // progress has to be ended here.
        m_dragging = false;
    }
}

void qxNewScrollView::SetContentHeight(float height)
{
    SetContentSize({m_contentSize.x, height});
}

void qxNewScrollView::ScrollUp()
{
    const float range = m_contentSize.y - GetHeight();
    // Written as !(x > 0) so that a NaN is refused too; past this point both divisions have
    // positive divisors.
    if (!m_scrollable || !(range > 0.0f) || !(m_stepDivisor > 0.0f))
        return;
    // The offset runs from 0 at the top to -range at the bottom. With a view of 200 and content of
    // 1000 the range is 800; a step up from -30 would reach 20 and is held at 0.
    m_contentOffset.y = std::min(0.0f, m_contentOffset.y + m_contentSize.y / m_stepDivisor);
    m_fraction = std::fabs(m_contentOffset.y / range);
}

void qxNewScrollView::ScrollDown()
{
    const float range = m_contentSize.y - GetHeight();
    if (!m_scrollable || !(range > 0.0f) || !(m_stepDivisor > 0.0f))
        return;
    // In the same view a step down from -780 stops at -800, which makes the fraction 1.
    m_contentOffset.y = std::max(-range, m_contentOffset.y - m_contentSize.y / m_stepDivisor);
    m_fraction = std::fabs(m_contentOffset.y / range);
}

void qxNewScrollView::SetFromFraction(float fraction)
{
    const float range = m_contentSize.y - GetHeight();
    if (!m_scrollable || !(range > 0.0f))
        return;
    m_fraction = std::clamp(fraction, 0.0f, 1.0f);
    // The inverse of the fraction worked out in ScrollUp and ScrollDown: 0.25 of a range of 800
    // gives an offset of -200.
    m_contentOffset.y = -range * m_fraction;
}

void qxNewScrollView::SetPosition(const qxPoint& position)
{
    qxNewLayout::SetPosition(position);
    m_clipRect = MakeRect(position, GetSize());
}

// Changing the height does not repeat the scrollable test, which belongs to SetContentSize. The
// rectangle stored here is not yet cut to the parent; UpdateClip does that.
void qxNewScrollView::SetSize(const qxPoint& size)
{
    qxNewLayout::SetSize(size);
    m_clipRect = MakeRect(GetAbsolutePosition(), size);
}

bool qxNewScrollView::UpdateClip()
{
    // Reads the parent's clip rectangle as it stands, so the parent must have updated its own
    // first.
    const qxRect bounds = GetParent() != nullptr ? GetParent()->GetClipRect() : kScreen;
    const qxRect rect = MakeRect(GetAbsolutePosition(), GetSize());
    m_clipRect = {std::clamp(rect.left, bounds.left, bounds.right), std::clamp(rect.top, bounds.top, bounds.bottom),
                  std::clamp(rect.right, bounds.left, bounds.right),
                  std::clamp(rect.bottom, bounds.top, bounds.bottom)};
    // How much was cut off at the left and top. A view starting at x = 80 in a parent clipped at
    // 100 gets a shift of 20, and ClipOrigin then starts drawing at -20, so the contents stay in
    // place.
    m_clipShift = {m_clipRect.left - rect.left, m_clipRect.top - rect.top};
    return TruncateToInt(m_clipRect.right - m_clipRect.left) > 0 &&
           TruncateToInt(m_clipRect.bottom - m_clipRect.top) > 0;
}

bool qxNewScrollView::BeginClip()
{
    qxSpriteBatch* const batch = UI().Batch();
    // UpdateClip stands first so that the clip rectangle is refreshed even without a batcher.
    if (!UpdateClip() || batch == nullptr)
        return false;
    batch->SetViewport(nullptr, m_clipRect, 0.0f, 1.0f);
    return true;
}

void qxNewScrollView::EndClip() const
{
    if (qxSpriteBatch* const batch = UI().Batch())
        batch->SetViewport(nullptr, GetParent() != nullptr ? GetParent()->GetClipRect() : kScreen, 0.0f, 1.0f);
}

float qxNewScrollView::TrackHeight() const
{
    return m_buttonsOn ? GetHeight() - 2.0f * m_buttonSize.y : GetHeight();
}

void qxNewScrollView::PlaceBar()
{
    const qxPoint view = GetAbsolutePosition();
    const float barX = view.x + GetWidth() - m_buttonSize.x;
    const float buttonHeight = m_buttonsOn ? m_buttonSize.y : 0.0f;
    m_up.rect = {barX, view.y, barX + m_buttonSize.x, view.y + m_buttonSize.y};
    m_down.rect = {barX, view.y + GetHeight() - m_buttonSize.y, barX + m_buttonSize.x, view.y + GetHeight()};
    m_track.rect = {barX, view.y + buttonHeight, barX + m_buttonSize.x, view.y + buttonHeight + TrackHeight()};
    // The thumb's travel is the track less its own height. A view of 200 with buttons of 20 and a
    // thumb of 40 has a track of 160 and a travel of 120; at fraction 0.5 the thumb starts 20 + 60
    // = 80 below the view's top.
    const float thumbY = view.y + buttonHeight + (TrackHeight() - m_thumbSize.y) * m_fraction;
    m_thumb.rect = {barX, thumbY, barX + m_thumbSize.x, thumbY + m_thumbSize.y};
    for (qxNewScrollPart* const part : {&m_up, &m_down, &m_track, &m_thumb})
        ClampVertically(part->rect, m_clipRect);
}

void qxNewScrollView::Input(qxFocusStack& stack)
{
    if (!m_enabled || stack.IsEmpty() || ParentDragging())
        return;
    RunWatchedKeys(stack);
    const qxPoint pointer = Pointer();
    m_viewMouse.Update(UI(), m_clipRect, pointer);
    // m_viewMouse is already up to date here, so lists and tables too short to scroll still get
    // their clicks.
    if (!m_scrollable)
        return;
    qxInputDevice* const input = UI().Input();
    // Only the view on top of the stack takes the wheel, which keeps nested views from scrolling
    // together.
    if (stack.IsTop(this) && input != nullptr)
    {
        const float wheel = input->GetMouseMotion().z;
        if (wheel < 0.0f)
            ScrollUp();
        else if (wheel > 0.0f)
            ScrollDown();
    }
    // Placed after the wheel step, so the pointer is tested against the bar where it now stands.
    PlaceBar();
    for (qxNewScrollPart* const part : {&m_up, &m_down, &m_track, &m_thumb})
        part->mouse.Update(UI(), part->rect, pointer);
    if (m_buttonsOn && m_up.mouse.clicked)
        ScrollUp();
    if (m_buttonsOn && m_down.mouse.clicked)
        ScrollDown();
    // A press on the track starts a drag as well: the code below runs in the same frame and brings
    // the thumb's centre to the pointer.
    if (m_track.mouse.clicked || m_thumb.mouse.clicked)
        m_dragging = true;
    if (!m_dragging)
        return;
    const qxRect& thumb = m_thumb.rect;
    // The margin widens the thumb's rectangle on all sides; at its initial 1e9 it practically
    // never ends a drag, which leaves that to the button and to the vertical limit below.
    const bool near = pointer.x >= thumb.left - m_dragMargin && pointer.x < thumb.right + m_dragMargin &&
                      pointer.y >= thumb.top - m_dragMargin && pointer.y < thumb.bottom + m_dragMargin;
    const bool within = pointer.y >= m_clipRect.top && pointer.y < m_clipRect.bottom;
    if (input == nullptr || !input->IsDown(qxMouseButtonFirst) || !near || !within)
    {
        m_dragging = false;
        return;
    }
    const float travel = TrackHeight() - m_thumbSize.y;
    if (!(travel > 0.0f))
        return; // a view too small for its thumb cannot be dragged
    const float buttonHeight = m_buttonsOn ? m_buttonSize.y : 0.0f;
    const float top = GetAbsolutePosition().y;
    // Solves PlaceBar's thumb formula for the fraction, with the thumb centred on the pointer. For
    // a view top of 100, buttons of 20, a thumb of 40 and a travel of 120, pointer y 200 gives
    // (200 - 20 - 20 - 100) / 120 = 0.5.
    SetFromFraction(std::clamp((pointer.y - m_thumbSize.y / 2.0f - buttonHeight - top) / travel, 0.0f, 1.0f));
}

void qxNewScrollView::Draw()
{
    if (!m_visible)
        return;
    // Positions are relative to the clip viewport, so BeginClip must have succeeded before this
    // runs. With m_cover the background stays fixed over the view; otherwise it spans the content
    // and scrolls with it.
    const qxPoint origin = ClipOrigin();
    if (m_cover)
        m_background.Draw(UI(), origin, GetSize());
    else
        m_background.Draw(UI(), {origin.x + m_contentOffset.x, origin.y + m_contentOffset.y}, m_contentSize);
    if (!m_scrollable)
        return;
    // Needed again because a drag or a key may have scrolled the content after Input placed the
    // bar.
    PlaceBar();
    const qxPoint view = GetAbsolutePosition();
    const auto draw = [&](const qxNewScrollPart& part) {
        const qxPoint position(origin.x + part.rect.left - view.x, origin.y + part.rect.top - view.y);
        const qxPoint size(part.rect.right - part.rect.left, part.rect.bottom - part.rect.top);
        part.normal.Draw(UI(), position, size);
        if (part.mouse.inside && part.showHover)
            part.hover.Draw(UI(), position, size);
    };
    draw(m_track);
    draw(m_thumb);
    if (m_buttonsOn)
    {
        draw(m_up);
        draw(m_down);
    }
}

qxRect qxNewScrollView::RowRect(float top, float height) const
{
    const qxPoint view = GetAbsolutePosition();
    // With an offset of -50, a row at content y 90 lies 40 below the view's top. Rows scrolled out
    // of sight end up with zero height and cannot be hit.
    qxRect rect(view.x, view.y + m_contentOffset.y + top, view.x + GetWidth() - BarWidth(), 0.0f);
    rect.bottom = rect.top + height;
    ClampVertically(rect, m_clipRect);
    return rect;
}

void qxNewScrollView::ScrollRowIntoView(int32_t n, int32_t count, float rowHeight)
{
    if (n < 0 || n >= count)
        return;
    const float top = static_cast<float>(n) * rowHeight;
    const float viewTop = GetAbsolutePosition().y;
    const float viewBottom = viewTop + GetHeight();
    const auto rowTop = [&] { return viewTop + m_contentOffset.y + top; };
    // One direction only, and only while a step moves the content: a row taller than the view, or a view
    // that cannot scroll further, ends the loop instead of bouncing.
    if (rowTop() < viewTop)
    {
        while (rowTop() < viewTop)
        {
            const float before = m_contentOffset.y;
            ScrollUp();
            if (m_contentOffset.y == before)
                return;
        }
        return;
    }
    // In a view of 200 with twenty rows of 30, row 10 ends at 330, so three steps down to -150 put
    // its bottom at 180. The second condition stops a row taller than the view once its top
    // reaches the view's top.
    while (rowTop() + rowHeight > viewBottom && rowTop() > viewTop)
    {
        const float before = m_contentOffset.y;
        ScrollDown();
        if (m_contentOffset.y == before)
            return;
    }
}

void qxNewScrollView::DrawFrame(const qxNewSprite& frame, float border, float raise) const
{
    const qxPoint position = GetClippedPosition();
    frame.Draw(UI(), {position.x - border, position.y - border - raise},
               {GetWidth() + 2.0f * border, GetHeight() + 2.0f * border});
}

bool qxNewScrollView::BeginContents(const qxNewSprite& frame, float border)
{
    // The border lies outside the view, so it must be drawn before BeginClip narrows the viewport.
    if (m_frameOn)
        DrawFrame(frame, border, 0.0f);
    if (!BeginClip())
        return false;
    // Qualified on purpose: a virtual call would reach the derived Draw that called this method
    // and recurse.
    qxNewScrollView::Draw();
    return true;
}

void qxNewScrollView::FinishClick(qxFocusStack& stack, bool rowHit, int32_t selected)
{
    if (!stack.IsTop(this))
        stack.Push(this);
    // Compares with the previous click, so it must precede the two assignments below. m_sinceClick
    // grows only if the derived view adds the frame step, as qxNewTable::Input does.
    if (rowHit && selected == m_lastClicked && m_sinceClick < 0.25f)
        SendClicked(qxItemDoubleClicked);
    m_lastClicked = selected;
    m_sinceClick = 0.0f;
}
