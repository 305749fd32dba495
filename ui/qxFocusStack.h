// qxFocusStack: the section screens' stack of widgets; its last entry owns the keys and the wheel. The host
// screen owns the stack and keeps a root entry of its own at the bottom. A widget that is destroyed leaves
// every live stack, so no stack ever holds a deleted widget.
#pragma once

#include <cstdint>
#include <vector>

class qxNewWidget;

class qxFocusStack
{
  public:
    qxFocusStack();
    ~qxFocusStack();

    qxFocusStack(const qxFocusStack&) = delete;
    qxFocusStack& operator=(const qxFocusStack&) = delete;

    bool IsEmpty() const { return m_entries.empty(); }
    int32_t Size() const { return static_cast<int32_t>(m_entries.size()); }
    // Null when empty.
    qxNewWidget* Top() const { return m_entries.empty() ? nullptr : m_entries.back(); }
    bool IsTop(const qxNewWidget* widget) const { return !m_entries.empty() && m_entries.back() == widget; }
    void Push(qxNewWidget* widget);
    // Removes the top entry when it is this widget.
    void PopIf(const qxNewWidget* widget);
    // Replaces the top entry (pushes when empty).
    void ReplaceTop(qxNewWidget* widget);
    const std::vector<qxNewWidget*>& Entries() const { return m_entries; }

    // Every live stack forgets the widget (its destructor calls this).
    static void ForgetEverywhere(const qxNewWidget* widget);

  private:
    std::vector<qxNewWidget*> m_entries; // not owned
};
