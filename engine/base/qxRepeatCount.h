// A warning that can come back every step or frame (a car with nowhere to respawn, a shot refused each frame)
// keeps one of these beside what it warns about: the first time is said, the repeats only counted, with one
// more line at every kSayEvery-th so that the log shows the count without a screenful a second.
#pragma once

#include "base/qxFormat.h"
#include "base/qxString.h"

#include <climits>
#include <cstdint>

class qxRepeatCount
{
  public:
    static constexpr int32_t kSayEvery = 1000;

    // Counts one more time; true when this one is to be said.
    bool Count()
    {
        if (m_count < INT32_MAX)
            ++m_count;
        return m_count == 1 || m_count % kSayEvery == 0;
    }
    // How many times so far.
    int32_t Get() const { return m_count; }
    // What a said line ends with: nothing the first time, the count after.
    qxString Tail() const { return m_count <= 1 ? qxString() : FormatString(" (%d times so far)", m_count); }

  private:
    int32_t m_count = 0;
};
