// A log output for tests: attached to the program's hub for its lifetime, it keeps every message it admits.
#pragma once

#include "base/qxLog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qxCaptureOutput : public qxLogOutput
{
  public:
    struct Line
    {
        int32_t level;
        std::string text; // UTF-8, for readable test failures
    };

    void Write(int32_t level, const qxString& text) override { lines.push_back({level, ToUtf8(text)}); }

    std::vector<Line> lines;
};

// Attaches a capture output at the given level (3 shows everything) and detaches it again, restoring the
// hub's level, when the scope ends.
class qxLogCapture
{
  public:
    explicit qxLogCapture(int32_t level = 3) : m_savedLevel(qxLog::Get()->GetLevel())
    {
        // Only the scope's own lines: none printed before the process's first output.
        qxLog::Get()->ForgetEarlyLines();
        qxLog::Get()->AddOutput(m_output.get());
        m_output->SetLevel(level);
    }
    ~qxLogCapture()
    {
        // The hub hands the output back, and the capture lets it go.
        qxLog::Get()->RemoveOutput(m_output.get());
        qxLog::Get()->SetLevel(m_savedLevel);
    }

    qxLogCapture(const qxLogCapture&) = delete;
    qxLogCapture& operator=(const qxLogCapture&) = delete;

    const std::vector<qxCaptureOutput::Line>& Lines() const { return m_output->lines; }
    void Clear() { m_output->lines.clear(); }
    // Number of captured lines that contain the fragment.
    int32_t Count(const std::string& fragment) const
    {
        int32_t n = 0;
        for (const qxCaptureOutput::Line& line : m_output->lines)
            n += line.text.find(fragment) != std::string::npos ? 1 : 0;
        return n;
    }

  private:
    const std::unique_ptr<qxCaptureOutput> m_output = std::make_unique<qxCaptureOutput>();
    const int32_t m_savedLevel;
};
