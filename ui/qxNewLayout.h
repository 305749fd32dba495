// qxNewLayout: the geometry of a section-menu widget: a position measured from its parent's content, a
// size, and the conversions to absolute (virtual 800 x 600 screen) and clip-viewport coordinates.
#pragma once

#include "base/qxPoint.h"
#include "base/qxString.h"

class qxNewScrollView;

class qxNewLayout
{
  public:
    qxNewLayout() = default;
    virtual ~qxNewLayout() = default;

    qxNewLayout(const qxNewLayout&) = delete;
    qxNewLayout& operator=(const qxNewLayout&) = delete;

    const qxPoint& GetPosition() const { return m_position; }
    virtual void SetPosition(const qxPoint& position) { m_position = position; }
    const qxPoint& GetSize() const { return m_size; }
    virtual void SetSize(const qxPoint& size) { m_size = size; }
    float GetWidth() const { return m_size.x; }
    float GetHeight() const { return m_size.y; }
    qxNewScrollView* GetParent() const { return m_parent; }
    void SetParent(qxNewScrollView* parent) { m_parent = parent; }
    const qxString& GetName() const { return m_name; }
    void SetName(const qxString& name) { m_name = name; }

    // Position + the parent's absolute position + the parent's content offset.
    qxPoint GetAbsolutePosition() const;
    // Position + the parent's content offset - the parent's clip shift: where to draw while the viewport is
    // the parent's clip rectangle.
    qxPoint GetClippedPosition() const;
    qxPoint ToScreen(const qxPoint& local) const;
    // Moves a rectangle's top down to the parent's clip top when above it, then cuts what lies below the
    // clip bottom. Absolute coordinates; nothing changes without a parent.
    void ClampToParent(qxPoint& position, qxPoint& size) const;
    // The absolute rectangle clamped to the parent: what takes the pointer.
    void GetHitArea(qxPoint& position, qxPoint& size) const;

  private:
    qxNewScrollView* m_parent = nullptr;
    qxString m_name = u"undef";
    qxPoint m_position;
    qxPoint m_size;
};
