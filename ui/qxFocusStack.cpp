// qxFocusStack: the stack and the registry of live stacks (main thread only, like every widget).
#include "ui/qxFocusStack.h"

#include <algorithm>

namespace
{
std::vector<qxFocusStack*>& LiveStacks()
{
    // Built on first use, so a stack constructed during another file's static initialisation still
    // finds it, and it outlives that stack.
    static std::vector<qxFocusStack*> stacks;
    return stacks;
}
} // namespace

qxFocusStack::qxFocusStack()
{
    LiveStacks().push_back(this);
}

qxFocusStack::~qxFocusStack()
{
    std::vector<qxFocusStack*>& stacks = LiveStacks();
    stacks.erase(std::remove(stacks.begin(), stacks.end(), this), stacks.end());
}

void qxFocusStack::Push(qxNewWidget* widget)
{
    m_entries.push_back(widget);
}

// With entries A, B, PopIf(A) changes nothing: a widget that closes out of turn cannot take the
// one above it along.
void qxFocusStack::PopIf(const qxNewWidget* widget)
{
    if (IsTop(widget))
        m_entries.pop_back();
}

void qxFocusStack::ReplaceTop(qxNewWidget* widget)
{
    if (m_entries.empty())
        m_entries.push_back(widget);
    else
        m_entries.back() = widget;
}

void qxFocusStack::ForgetEverywhere(const qxNewWidget* widget)
{
    for (qxFocusStack* const stack : LiveStacks())
    {
        std::vector<qxNewWidget*>& entries = stack->m_entries;
        // Push accepts duplicates, so all occurrences go; pointers are compared, not dereferenced.
        entries.erase(std::remove(entries.begin(), entries.end(), widget), entries.end());
    }
}
