// qxEditTextLines: the summary lines a node shows under its title. Their number is fixed by the node kind;
// an empty line still takes its place in the node's height.
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <vector>

class qxEditTextLines
{
  public:
    // New lines are empty.
    void SetLineCount(int32_t count) { m_lines.resize(count > 0 ? static_cast<size_t>(count) : 0); }
    int32_t GetLineCount() const { return static_cast<int32_t>(m_lines.size()); }
    // A line outside the count is ignored.
    void SetLine(int32_t index, const qxString& text)
    {
        if (index >= 0 && index < GetLineCount())
            m_lines[static_cast<size_t>(index)] = text;
    }
    // Empty outside the count.
    qxString GetLine(int32_t index) const
    {
        return index >= 0 && index < GetLineCount() ? m_lines[static_cast<size_t>(index)] : qxString();
    }

  private:
    std::vector<qxString> m_lines;
};
