// qxNewHighScore: the layout of the two record tables and the close button, and the screen's frame messages.
#include "frontend/menus/qxNewHighScore.h"

#include "base/qxFormat.h"
#include "core/qxEngine.h"
#include "core/qxLanguage.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "frontend/menus/qxTableLook.h"
#include "frontend/profile/qxProfile.h"
#include "ui/qxWidgetMessages.h"

namespace
{
// Shows a race's track and lap records as two tables on a fixed 800 x 600 layout. SetTable only
// stores the race index; Show checks it, rebuilds both tables and the close button from the
// profile and takes the focus. Until Show has set m_shown, the input, update and render handlers
// return without doing anything. A click on the close button raises m_closed, which the owner
// collects through TakeClosed; the click itself leaves m_shown as it is.
constexpr float kLayoutWidth = 800.0f;
constexpr float kLayoutHeight = 600.0f;
// Column widths: rank, player, car, time.
constexpr float kColumnWidths[] = {15.0f, 100.0f, 100.0f, 80.0f};
} // namespace

qxNewHighScore::qxNewHighScore(qxEngine* engine, qxProfile& profile) : m_engine(engine), m_profile(profile)
{
    QX_REGISTER_MESSAGE(qxItemClicked, OnItemClicked);
    QX_REGISTER_MESSAGE(qxUserInput, OnUserInput);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    SetEngine(engine);
    SetFrameOn(false);
    SetPosition({0.0f, 0.0f});
    SetSize({kLayoutWidth, kLayoutHeight});
    qxVideoDevice* const video = UI().Video();
    m_backgroundImage.LoadTexture(video, u"HighScore.QXT");
    // The backdrop is drawn whole behind the panel: the panel's own veil (a white at 40%) would grey it.
    Background().color = {0.0f, 0.0f, 0.0f, 0.0f};
    m_cursor.LoadTexture(video, u"Mouse.QXT");
    // Show sets this caption again, so a language changed in between still reaches the button.
    m_close.Text().text = Text(kCloseText);
}

qxNewHighScore::~qxNewHighScore()
{
    // Show pushed this panel onto the focus stack; the entry is taken off before the panel is
    // gone.
    m_focus.PopIf(this);
}

qxString qxNewHighScore::Text(int32_t key) const
{
    // Without an engine there are no languages to ask, so captions and column heads come out
    // empty.
    return m_engine != nullptr ? m_engine->GetLanguages().GetText(key) : qxString();
}

void qxNewHighScore::SetTable(int32_t raceIndex, const qxString& playerName)
{
    // Tables already on screen keep their rows: the new index takes effect at the next Show.
    m_tableIndex = raceIndex;
    m_playerName = playerName;
}

bool qxNewHighScore::Show()
{
    // The index comes from the race (-1 until it is set): one outside the profile's list shows nothing.
    if (m_tableIndex < 0 || static_cast<size_t>(m_tableIndex) >= m_profile.highScores.size())
        return false;
    const qxHighScoreTable& table = m_profile.highScores[static_cast<size_t>(m_tableIndex)];
    // Copies the entries in stored order without sorting, so a record's rank is simply its place
    // in the profile's list.
    const auto lines = [](const std::vector<qxHighScoreEntry>& list) {
        std::vector<qxRaceTime> out;
        for (const qxHighScoreEntry& entry : list)
            out.push_back({entry.playerName, entry.carName, entry.time});
        return out;
    };
    m_shown = 1;
    // A click left over from an earlier showing must not close this one at the first poll.
    m_closed = 0;
    // Show can run more than once: the children come off first, because Fill and the code below
    // add them again.
    RemoveChild(&m_tableA);
    RemoveChild(&m_tableB);
    RemoveChild(&m_close);
    Fill(m_tableA, {15.0f, 190.0f}, {360.0f, 210.0f}, kTrackColumnText, lines(table.listA));
    Fill(m_tableB, {410.0f, 335.0f}, {380.0f, 150.0f}, kLapColumnText, lines(table.listB));
    m_close.Text().text = Text(kCloseText);
    // Measured only after the caption is set, since the button's left edge depends on it: a
    // caption 50 wide puts the button at x = 700.
    const float captionWidth = m_close.Text().GetWidth(UI());
    AddChild(&m_close);
    m_close.SetOwner(this);
    m_close.SetPosition({750.0f - captionWidth, 70.0f});
    m_close.SetSize({200.0f, 30.0f});
    m_close.Text().PlaceInBox(UI(), {20.0f, 0.0f}, 30.0f);
    // Popped before the push so that a repeated Show does not stack this panel twice.
    m_focus.PopIf(this);
    m_focus.Push(this);
    return true;
}

void qxNewHighScore::Fill(qxNewTable& table, const qxPoint& at, const qxPoint& size, int32_t timeColumnText,
                          const std::vector<qxRaceTime>& lines)
{
    AddChild(&table);
    table.SetOwner(this);
    ApplyFrontEndTableLook(table);
    table.SetPosition(at);
    table.SetSize(size);
    // 0 marks the rank column, which has no head; it is never looked up as a text key.
    const int32_t titles[] = {0, kPlayerColumnText, kCarColumnText, timeColumnText};
    // The four here must match the column count both tables are built with, the title and width
    // arrays and the cells of each row.
    for (int32_t i = 0; i < 4; ++i)
    {
        qxNewTableColumn* const column = table.GetColumn(i);
        column->title.text = titles[i] != 0 ? Text(titles[i]) : qxString();
        column->width = kColumnWidths[i];
    }
    // Rows of the previous showing go first, otherwise the new records would be appended below
    // them.
    table.Clear();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        qxNewTableRow row;
        row.cells.resize(4);
        row.cells[0].text.text = FormatString("%d", static_cast<int32_t>(i + 1));
        row.cells[1].text.text = lines[i].player;
        row.cells[2].text.text = lines[i].car;
        row.cells[3].text.text = FormatMinutesSeconds(lines[i].time);
        table.AddRow(row);
    }
}

bool qxNewHighScore::TakeClosed()
{
    // Read and reset in one step, so one click is reported to a polling owner once; IsClosed looks
    // without resetting.
    const bool closed = m_closed != 0;
    m_closed = 0;
    return closed;
}

void qxNewHighScore::OnItemClicked(const qxItemPayload& item, const qxMessageContext&)
{
    if (item.widgetId == m_close.GetId())
        m_closed = 1;
}

void qxNewHighScore::OnUserInput()
{
    if (m_shown != 0)
        Input(m_focus);
}

void qxNewHighScore::OnUpdate(const qxStepPayload& step, const qxMessageContext&)
{
    if (m_shown == 0)
        return;
    // The timer moves on before Update, which then works with this frame's time.
    HoverTimer() += step.seconds;
    Update();
}

void qxNewHighScore::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    qxSpriteBatch* const batch = UI().Batch();
    if (render.pass != kRenderPass || m_shown == 0 || batch == nullptr)
        return;
    // Applies to everything drawn below and is reset at the end, so that later users of the same
    // batch do not inherit the 800 x 600 scale.
    batch->SetVirtualResolution(kLayoutWidth, kLayoutHeight);
    // The backdrop covers the whole screen: drawn at its own size, a small picture stood as a square in the corner
    // over the race behind.
    if (m_backgroundImage.GetTexture() != nullptr)
        m_backgroundImage.Draw(UI(), {0.0f, 0.0f}, {kLayoutWidth, kLayoutHeight});
    // The order decides what covers what: backdrop, then panel with tables and button, then the
    // pointer on top.
    Draw();
    if (const qxTexture* const cursor = m_cursor.GetTexture())
        m_cursor.Draw(UI(), Pointer(),
                      {static_cast<float>(cursor->GetImageWidth()), static_cast<float>(cursor->GetImageHeight())});
    batch->ResetVirtualResolution();
}
