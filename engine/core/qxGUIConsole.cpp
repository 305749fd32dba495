// qxGUIConsole: the console's keys, sliding, trimming and drawing.
#include "core/qxGUIConsole.h"

#include "base/qxLog.h"
#include "core/qxEngine.h"
#include "core/qxFont.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr float kRepeatDelay = 0.25f;
constexpr float kRepeatInterval = 0.05f;

// The lists are cut back only once they have grown by a quarter, so trimming is rare.
template <typename List> void TrimList(List& list, int32_t maximum)
{
    if (static_cast<int32_t>(list.size()) >= maximum + maximum / 4)
        list.resize(static_cast<size_t>(maximum));
}

} // namespace

qxGUIConsole::qxGUIConsole(qxEngine& engine, qxLog* log) : m_engine(engine), m_log(log != nullptr ? log : qxLog::Get())
{
    qxMLP::SetName(u"qxGUIConsole");
    qxLogOutput::m_name = u"qxEngine default graphical console";
}

qxGUIConsole::~qxGUIConsole()
{
    if (m_open && m_engine.GetInputDevice() != nullptr)
        m_engine.GetInputDevice()->RemoveTextTarget(&m_edit);
}

qxLock& qxGUIConsole::LinesLock() const
{
    return m_log->GetLock();
}

void qxGUIConsole::Activate()
{
    if (m_texture == nullptr && m_engine.GetVideoDevice() != nullptr)
        m_texture.reset(m_engine.GetVideoDevice()->GetTexture(u"Console.QXT"));
    m_open = true;
    m_engine.PlayEngineSound(u"Console.WAV");
    if (m_engine.GetInputDevice() != nullptr)
        m_engine.GetInputDevice()->AddTextTarget(&m_edit);
}

void qxGUIConsole::Deactivate()
{
    m_open = false;
    m_engine.PlayEngineSound(u"Console.WAV");
    if (m_engine.GetInputDevice() != nullptr)
        m_engine.GetInputDevice()->RemoveTextTarget(&m_edit);
}

void qxGUIConsole::Update()
{
    Update(m_engine.GetFrameStep());
}

void qxGUIConsole::Update(float step)
{
    AddSecondsActive(step);
    m_blink = std::sin(10.0f * GetSecondsActive());
    m_visibility = m_open ? std::min(1.0f, m_visibility + step) : std::max(0.0f, m_visibility - step);
    TrimList(m_history, kMaxHistory);
}

void qxGUIConsole::HandleKeys(float)
{
    qxInputDevice* const input = m_engine.GetInputDevice();
    if (input == nullptr)
        return;
    const int32_t historyCount = static_cast<int32_t>(m_history.size());
    const auto recall = [this]() {
        m_edit.text = m_history[static_cast<size_t>(m_historyIndex)];
        m_edit.counter = m_edit.text.Length();
    };
    if (input->IsRepeating(qxKeyUp, kRepeatDelay, kRepeatInterval))
    {
        m_historyIndex = std::min(std::min(kMaxHistory, historyCount) - 1, m_historyIndex + 1);
        if (m_historyIndex != -1)
            recall();
    }
    if (input->IsRepeating(qxKeyDown, kRepeatDelay, kRepeatInterval))
    {
        m_historyIndex = std::max(m_historyIndex - 1, 0);
        if (historyCount > 0)
            recall();
    }
    qxFont* const font = m_engine.GetHUDFont();
    qxVideoDevice* const video = m_engine.GetVideoDevice();
    if (font != nullptr && video != nullptr)
    {
        const float limit = static_cast<float>(video->GetViewportWidth() - 30);
        while (!m_edit.text.IsEmpty() && font->GetTextWidth(m_edit.text) > limit)
            m_edit.text = m_edit.text.Substring({0, m_edit.text.Length() - 1});
    }
    if (input->IsRepeating(qxKeyEnter, kRepeatDelay, kRepeatInterval) ||
        input->IsRepeating(qxKeyPadEnter, kRepeatDelay, kRepeatInterval))
    {
        qxString command = m_edit.text.Trim();
        command.ToUpper();
        // Typed text is an argument, never a format: "%s%n" typed on the console is just text.
        LogPrint("%s", m_edit.text);
        m_history.push_front(m_edit.text);
        m_historyIndex = -1;
        m_edit.text = qxString();
        m_edit.counter = 0;
        m_queue.push_back(command);
    }
}

void qxGUIConsole::Write(int32_t, const qxString& text)
{
    // The hub calls this with its lock held; taking it again (it is re-entrant) keeps direct callers safe.
    const qxLockGuard guard(LinesLock());
    AddLine(text);
}

void qxGUIConsole::WriteDirect(const qxString& text)
{
    const qxLockGuard guard(LinesLock());
    AddLine(text);
}

void qxGUIConsole::AddLine(const qxString& text)
{
    m_lines.push_front(text);
    // Cut back as the lines come, not once a frame: a frame in which a mission logs a million lines would
    // otherwise hold them all until it ends.
    TrimList(m_lines, kMaxLines);
}

bool qxGUIConsole::PopCommand(qxString& command)
{
    if (m_queue.empty())
        return false;
    command = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

std::deque<qxString> qxGUIConsole::GetLines() const
{
    const qxLockGuard guard(LinesLock());
    return m_lines;
}

void qxGUIConsole::Render()
{
    qxVideoDevice* const video = m_engine.GetVideoDevice();
    qxSpriteBatch* const batch = m_engine.GetSpriteBatch();
    qxFont* const font = m_engine.GetHUDFont();
    if (m_visibility <= 0.0f || video == nullptr || batch == nullptr)
        return;
    // A copy taken under the lock: drawing under it would stall the audio threads that log.
    const std::deque<qxString> lines = GetLines();

    const qxColor color(1.0f, 1.0f, 1.0f, 0.7f * m_visibility + 0.3f);
    const float width = static_cast<float>(video->GetViewportWidth());
    const float height = static_cast<float>(video->GetViewportHeight());
    const float top = -(1.0f - m_visibility) * height;
    const qxRect area(0.0f, top, width, top + height);
    qxShader* const shader = batch->GetAlphaShader();
    // Every row of text shares the font's texture: together they are one draw.
    const qxSpriteGroup group(batch);
    if (m_texture != nullptr)
    {
        const qxRect source(0.0f, 0.0f, static_cast<float>(m_texture->GetImageWidth()),
                            static_cast<float>(m_texture->GetImageHeight()));
        batch->DrawSpriteStretched(m_texture.get(), source, area, color, shader);
    }
    if (font == nullptr)
        return;

    const float fontHeight = static_cast<float>(font->GetSize());
    const float promptY = area.bottom - 2.0f * fontHeight;
    const qxString prompt = qxString(u"> ") + m_edit.text;
    batch->DrawTextAligned(prompt, font, 9, {10.0f, promptY}, 9, color, shader, true);
    if (m_blink > 0.0f)
        batch->DrawTextAligned(u"_", font, 9, {font->GetTextWidth(prompt) + 10.0f, promptY}, 9, color, shader, true);

    const float rowHeight = fontHeight + 2.0f;
    const float wrapWidth = width - 20.0f;
    // The newest line's first row lies two font heights above the prompt; older lines stack upwards.
    float blockBottom = promptY - 2.0f * fontHeight + rowHeight;
    std::vector<qxStringRange> pieces;
    for (const qxString& line : lines)
    {
        if (blockBottom <= 0.0f)
            break;
        pieces.clear();
        int32_t start = 0;
        do
        {
            const int32_t rest = line.Length() - start;
            int32_t end = font->GetIndexAtX(line, wrapWidth, {start, rest});
            // A character wider than the screen still takes a row of its own, so wrapping always advances.
            end = std::clamp(end, std::min(start + 1, line.Length()), line.Length());
            pieces.push_back({start, end - start});
            start = end;
        } while (start < line.Length());
        const float blockTop = blockBottom - rowHeight * static_cast<float>(pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            const qxPoint position(10.0f, blockTop + rowHeight * static_cast<float>(i));
            batch->DrawTextRange(line, pieces[i], font, position, color, shader, true);
        }
        blockBottom = blockTop;
    }
}
