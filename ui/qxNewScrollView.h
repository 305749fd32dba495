// qxNewScrollView: a section-menu widget that clips its contents to its rectangle and scrolls them
// vertically with a scroll bar (buttons with auto-repeat, a draggable thumb) and the wheel. Lists, tables
// and panels are scroll views.
#pragma once

#include "base/qxRect.h"
#include "ui/qxNewMouseState.h"
#include "ui/qxNewWidget.h"

// One part of the scroll bar.
struct qxNewScrollPart
{
    qxNewMouseState mouse;
    bool showHover = true;
    qxNewSprite normal;
    qxNewSprite hover;
    qxRect rect; // absolute, clamped into the clip rectangle
};

class qxNewScrollView : public qxNewWidget
{
  public:
    // 800 x 600 at (0, 0), content 800 x 600.
    qxNewScrollView();
    ~qxNewScrollView() override;

    void Input(qxFocusStack& stack) override;
    void Draw() override;

    // Scrollable when the content is higher than the view (offset and fraction back to 0); otherwise the
    // content height becomes the view height.
    void SetContentSize(const qxPoint& size);
    void SetContentHeight(float height);
    // One step (content height / step divisor, 50 pixels) up or down; nothing when the view cannot scroll.
    void ScrollUp();
    void ScrollDown();
    void SetFromFraction(float fraction);
    // The clip rectangle follows.
    void SetPosition(const qxPoint& position) override;
    void SetSize(const qxPoint& size) override;

    qxPoint GetContentOffset() const { return m_contentOffset; }
    float GetContentHeight() const { return m_contentSize.y; }
    const qxPoint& GetContentSize() const { return m_contentSize; }
    bool IsScrollable() const { return m_scrollable; }
    bool IsDragging() const { return m_dragging; }
    float GetFraction() const { return m_fraction; }
    const qxRect& GetClipRect() const { return m_clipRect; }
    const qxPoint& GetClipShift() const { return m_clipShift; }
    void SetButtonsOn(bool on) { m_buttonsOn = on; }
    void SetFrameOn(bool on) { m_frameOn = on; }
    void SetCover(bool on) { m_cover = on; }
    const qxNewMouseState& GetViewMouse() const { return m_viewMouse; }
    const qxNewScrollPart& GetThumb() const { return m_thumb; }
    const qxNewScrollPart& GetTrack() const { return m_track; }
    const qxNewScrollPart& GetUpButton() const { return m_up; }
    const qxNewScrollPart& GetDownButton() const { return m_down; }

    // The absolute rectangle clamped into the parent's clip rectangle (or the 800 x 600 screen); records
    // the clip shift. True when what is left has a positive whole-pixel width and height.
    bool UpdateClip();
    // Sets the batcher's viewport to the clip rectangle; BeginClip is false (and sets nothing) when it is
    // empty. EndClip puts back the parent's clip rectangle or the whole screen.
    bool BeginClip();
    void EndClip() const;

  protected:
    // The scroll bar's width when the view scrolls, else 0.
    float BarWidth() const { return m_scrollable ? m_buttonSize.x : 0.0f; }
    // Where the view's own top-left lies in its clip viewport.
    qxPoint ClipOrigin() const { return {-m_clipShift.x, -m_clipShift.y}; }
    float TrackHeight() const;
    void PlaceBar();
    // A row of the content at content y `top`: its absolute rectangle left of the bar, clamped vertically into
    // the clip rectangle.
    qxRect RowRect(float top, float height) const;
    // Scrolls step by step in one direction until row n of count lies in the view, or a step no longer
    // moves.
    void ScrollRowIntoView(int32_t n, int32_t count, float rowHeight);
    // The frame sprite around the view, `raise` pixels higher, in the parent's clip viewport.
    void DrawFrame(const qxNewSprite& frame, float border, float raise) const;
    // The start of a container's Draw: the frame when it is on, then the clip viewport and the view's own
    // look. False (nothing set) when the clip rectangle is empty.
    bool BeginContents(const qxNewSprite& frame, float border);
    // The end of a list's or table's click: the view takes the stack, and a second click on the same row
    // within 0.25 s is a double click.
    void FinishClick(qxFocusStack& stack, bool rowHit, int32_t selected);

    float m_sinceClick = 100.0f;
    int32_t m_lastClicked = -1;

    qxNewMouseState m_viewMouse;
    bool m_cover = true;
    qxNewScrollPart m_thumb;
    qxNewScrollPart m_track;
    qxNewScrollPart m_up;
    qxNewScrollPart m_down;
    bool m_buttonsOn = true;
    bool m_scrollable = false;
    float m_fraction = 0.0f;
    bool m_dragging = false;
    float m_stepDivisor = 1.0f;
    qxPoint m_contentOffset;
    qxPoint m_contentSize{800.0f, 600.0f};
    qxPoint m_buttonSize{20.0f, 20.0f};
    qxPoint m_thumbSize{20.0f, 40.0f};
    qxPoint m_clipShift;
    qxRect m_clipRect{0.0f, 0.0f, 800.0f, 600.0f};
    float m_dragMargin = 1e9f;
    bool m_frameOn = true;
};
