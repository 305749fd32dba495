// qxContactsPanel: building the pages from the scripts, the locks, the slide between contacts and the texts.
#include "frontend/select/qxContactsPanel.h"

#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "base/qxMath.h"
#include "core/qxFont.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "frontend/profile/qxProfile.h"
#include "ui/qxWrapText.h"

#include <algorithm>

namespace
{
const qxColor kNormalRow{1.0f, 1.0f, 1.0f, 1.0f};
const qxColor kGreyRow{0.5f, 0.5f, 0.5f, 1.0f};
const qxColor kAlert{1.0f, 0.25f, 0.2f, 1.0f};
const qxColor kPlain{1.0f, 1.0f, 1.0f, 1.0f};
// The page's rule over the requirements stands at 370 below the panel's top, the requirements' first line under it:
// what is written above it ends a little higher.
constexpr float kContactsAboveRequirements = 364.0f;
} // namespace

// Builds one page per contact and refills the profile's mission table alongside. Afterwards
// m_current picks the page in use, m_state says whether it rests (0) or slides out towards the
// next (1) or previous (2) contact, and m_x is the horizontal position that Update moves and Place
// applies.
qxContactsPanel::qxContactsPanel(qxNewPanel& owner, qxScriptServices* services, qxProfile& profile,
                                 const qxMissionProgress& progress, std::function<qxString(int32_t)> text, bool network)
    : m_owner(owner), m_progress(progress), m_text(std::move(text)), m_network(network)
{
    const qxUI ui = owner.UI();
    // Text reads m_text; the constructor's own text parameter has already been moved from and must
    // not be called here.
    m_previous.Text().text = Text(kPreviousText);
    m_previous.SetSize({100.0f, 30.0f});
    m_previous.SetOwner(&owner);
    m_next.Text().text = Text(kNextText);
    m_next.SetSize({100.0f, 30.0f});
    m_next.SetOwner(&owner);

    // The table is rebuilt from empty, so constructing the panel again for the same profile does
    // not pile up entries. Its lists stand in contact order, like m_pages.
    profile.missionTable.clear();
    for (int32_t n = 1; n <= kContactCount; ++n)
    {
        auto page = std::make_unique<qxContactPage>();
        page->panel.SetEngine(ui.Engine());
        page->panel.SetFrameOn(false);
        page->panel.Background().LoadTexture(ui.Video(), FormatString("MS_Contact_%d.qxt", n));
        const qxTexture* const background = page->panel.Background().GetTexture();
        page->panel.SetSize(background != nullptr ? qxPoint{static_cast<float>(background->GetImageWidth()),
                                                            static_cast<float>(background->GetImageHeight())}
                                                  : qxPoint{240.0f, 460.0f});
        page->panel.SetPosition({kHiddenX, kRestY});
        page->list.SetPosition({10.0f, 80.0f});
        page->list.SetSize({230.0f, 150.0f});
        page->list.SetRowHeight(18.0f);
        page->list.Highlight().LoadTexture(ui.Video(), u"listselected.qxt");
        page->panel.AddChild(&page->list);
        // The list's selection messages go to the select menu, which owns the whole screen.
        page->list.SetOwner(&owner);

        profile.missionTable.emplace_back();
        // This reference is good only for the current pass: the next emplace_back may move the
        // lists, so it is taken anew for each contact.
        std::vector<qxMissionEntry>& entries = profile.missionTable.back();
        // Without script services the pages are still created, with empty mission lists.
        if (services != nullptr)
        {
            for (const qxString& pattern : ContactPatterns(n, network))
                ReadMissionsFromPattern(*services, m_text, profile, pattern, page->missions, entries);
        }
        // Rows are added in the order of page->missions, so row k is mission k. RefreshLocks and
        // GetSelectedMissionInfo depend on the two staying in step.
        for (const qxMissionInfo& mission : page->missions)
        {
            qxNewListItem item;
            item.text.text = mission.name;
            page->list.AddItem(item);
        }
        page->list.SetSelection(0, false);
        m_pages[static_cast<size_t>(n - 1)] = std::move(page);
    }
    // Place goes through every entry of m_pages, so it has to wait until the loop has filled them
    // all.
    Place();
}

qxString qxContactsPanel::Text(int32_t key) const
{
    return m_text ? m_text(key) : qxString();
}

// The highest contact the player may open, as a zero-based index. A contactLevel of 0 leaves just
// the first contact; a level beyond the last page is held to it.
int32_t qxContactsPanel::HighestContact() const
{
    return std::clamp(m_progress.contactLevel, 0, kContactCount - 1);
}

// Brings all three arguments into range. In a list of six, mission 9 selects row 5, while a
// negative mission or an empty list clears the selection with -1. It does not update m_playable,
// which stays as it was until RefreshLocks runs.
void qxContactsPanel::SelectMission(int32_t contact, int32_t state, int32_t mission)
{
    m_state = std::clamp(state, 0, 2);
    m_current = std::clamp(contact, 0, HighestContact());
    qxNewListBox& list = GetCurrentList();
    const int32_t count = list.GetItemCount();
    const int32_t row = mission < 0 || count == 0 ? -1 : std::min(mission, count - 1);
    list.SetSelection(row, false);
    if (row >= 0)
        list.ScrollIntoView(row);
}

// Searches from the given contact up to the highest and then from 0 up to it: starting at 2 with a
// highest of 4, the order is 2, 3, 4, 0, 1. False means nothing was found, and the selection is
// unchanged.
bool qxContactsPanel::SelectFirstOpen(int32_t fromContact, const std::function<bool(const qxMissionInfo&)>& won)
{
    const int32_t highest = HighestContact();
    std::vector<int32_t> order;
    for (int32_t c = std::clamp(fromContact, 0, highest); c <= highest; ++c)
        order.push_back(c);
    for (int32_t c = 0; c < std::clamp(fromContact, 0, highest); ++c)
        order.push_back(c);
    // The first pass skips missions the callback reports as won; the second accepts them, so a won
    // mission is picked only when no other qualifies. With an empty callback the first pass skips
    // none as won.
    for (const bool skipWon : {true, false})
    {
        for (const int32_t c : order)
        {
            const std::vector<qxMissionInfo>& missions = m_pages[static_cast<size_t>(c)]->missions;
            for (int32_t k = 0; k < static_cast<int32_t>(missions.size()); ++k)
            {
                const qxMissionInfo& mission = missions[static_cast<size_t>(k)];
                if (IsMissionLocked(mission, k, m_progress) || (skipWon && won && won(mission)))
                    continue;
                SelectMission(c, 0, k);
                // Brings m_playable and the arrow buttons in line with the new selection at once,
                // rather than at the next Update.
                RefreshLocks();
                return true;
            }
        }
    }
    return false;
}

// Only starts the slide: m_current changes in Update, once the page has left the screen. A call
// during a slide replaces its direction. False at the first contact, with the state unchanged.
bool qxContactsPanel::PreviousContact()
{
    if (m_current == 0)
        return false;
    m_state = 2;
    return true;
}

bool qxContactsPanel::NextContact()
{
    // Contacts above the player's level are refused here, the same limit that RefreshLocks uses to
    // enable the button.
    if (m_current >= HighestContact())
        return false;
    m_state = 1;
    return true;
}

void qxContactsPanel::PreviousMission()
{
    GetCurrentList().SelectPrevious();
}

void qxContactsPanel::NextMission()
{
    GetCurrentList().SelectNext();
}

// Puts the current page back at its hidden position in state 0, so the following Updates slide it
// in. A contact change that was still sliding is dropped.
void qxContactsPanel::Refresh()
{
    m_x = kHiddenX;
    m_state = 0;
    Place();
    RefreshLocks();
}

int32_t qxContactsPanel::OpenMissionCount() const
{
    const std::vector<qxMissionInfo>& missions = m_pages[static_cast<size_t>(m_current)]->missions;
    int32_t open = 0;
    for (int32_t k = 0; k < static_cast<int32_t>(missions.size()); ++k)
        open += IsLocked(missions[static_cast<size_t>(k)], k) ? 0 : 1;
    return open;
}

// In the network game each mission is tested as if it stood first in the list, so its row makes no
// difference there. In single player the row k is passed on.
bool qxContactsPanel::IsLocked(const qxMissionInfo& mission, int32_t k) const
{
    return IsMissionLocked(mission, m_network ? 0 : k, m_progress);
}

// Recolours the rows of every contact, but takes m_playable only from the selected row of the
// current one. It has to run again after a change of selection, contact or progress; Update does
// so on each call.
void qxContactsPanel::RefreshLocks()
{
    for (int32_t c = 0; c < kContactCount; ++c)
    {
        qxContactPage& page = *m_pages[static_cast<size_t>(c)];
        const int32_t selected = page.list.GetSelectedIndex();
        for (int32_t k = 0; k < static_cast<int32_t>(page.missions.size()); ++k)
        {
            const qxMissionInfo& mission = page.missions[static_cast<size_t>(k)];
            const bool locked = IsLocked(mission, k);
            // Won missions are greyed like locked ones, yet only the lock decides m_playable, so a
            // grey row can still be playable.
            if (qxNewListItem* const item = page.list.GetItem(k))
                item->selectableColor = locked || mission.raceWon != 0 ? kGreyRow : kNormalRow;
            if (c == m_current && k == selected)
                m_playable = !locked;
        }
        // With no valid row selected the loop above never assigns m_playable, so it would keep the
        // value of an earlier selection.
        if (c == m_current && (selected < 0 || selected >= static_cast<int32_t>(page.missions.size())))
            m_playable = false;
    }
    m_previous.SetEnabled(m_current != 0);
    m_next.SetEnabled(m_current < HighestContact());
}

// Remembers the refused row only while the page rests; during a slide, or with nothing selected,
// the value is -1. Update clears it when the selection moves or a slide begins.
void qxContactsPanel::RefuseLocked()
{
    m_refusedRow = m_state == 0 ? GetSelectedMission() : -1;
}

// Hidden arrows are also left out of Input and Draw. The lists of all pages are switched, not just
// the current one, because a later change of contact does not call this again.
void qxContactsPanel::SetHost(bool host)
{
    m_host = host;
    m_previous.SetVisible(host);
    m_next.SetVisible(host);
    for (const auto& page : m_pages)
        page->list.SetEnabled(host);
}

int32_t qxContactsPanel::GetSelectedMission() const
{
    return m_pages[static_cast<size_t>(m_current)]->list.GetSelectedIndex();
}

// Null when nothing is selected or the index is out of range. The pointer leads into the page's
// own mission vector, so it must not be kept beyond a change to that vector.
const qxMissionInfo* qxContactsPanel::GetSelectedMissionInfo() const
{
    const std::vector<qxMissionInfo>& missions = m_pages[static_cast<size_t>(m_current)]->missions;
    const int32_t selected = GetSelectedMission();
    return selected >= 0 && selected < static_cast<int32_t>(missions.size()) ? &missions[static_cast<size_t>(selected)]
                                                                             : nullptr;
}

// Keeps the current page at m_x and parks the others at kHiddenX. The arrows follow the moving
// page: the 100 wide next button spans 165 to 265 from its left edge.
void qxContactsPanel::Place()
{
    for (int32_t c = 0; c < kContactCount; ++c)
        m_pages[static_cast<size_t>(c)]->panel.SetPosition({c == m_current ? m_x : kHiddenX, m_y});
    m_previous.SetPosition({m_x, m_y + 465.0f});
    m_next.SetPosition({m_x + 165.0f, m_y + 465.0f});
}

void qxContactsPanel::Input(qxFocusStack& stack)
{
    m_pages[static_cast<size_t>(m_current)]->panel.Input(stack);
    if (m_previous.IsVisible())
        m_previous.Input(stack);
    if (m_next.IsVisible())
        m_next.Input(stack);
}

void qxContactsPanel::Update(float dt)
{
    if (m_state == 0)
    {
        // Each call covers the share dt * 10 of the way to 10: at 0.05 seconds that is half, so
        // -490 becomes -240. The share is capped at 1 so that a long frame cannot overshoot, and
        // the result never passes kRestX.
        m_x = std::min(Lerp(m_x, 10.0f, std::min(1.0f, dt * 10.0f)), kRestX);
    }
    else
    {
        m_x = std::max(m_x + std::min(1.0f, 7.0f * dt) * (kHiddenX - m_x), kHiddenX);
        // The slide out slows as it nears kHiddenX, so the switch happens at -500 instead of
        // waiting for the end. kHiddenX has to lie below -500, or the contact would never change.
        if (m_x < -500.0f)
        {
            m_current = std::clamp(m_current + (m_state == 1 ? 1 : -1), 0, HighestContact());
            // m_x is left where it is, so the new page slides in from the place where the old one
            // went out.
            m_state = 0;
        }
    }
    Place();
    m_pages[static_cast<size_t>(m_current)]->panel.Update();
    // Comes after the page's Update, which may have moved the selection, so that m_playable
    // belongs to the row selected now.
    RefreshLocks();
    if (m_state != 0 || GetSelectedMission() != m_refusedRow)
        m_refusedRow = -1;
    const int32_t open = OpenMissionCount();
    // Logs only when the contact or its open count differs from the last line logged, which keeps
    // a per-frame call from filling the log.
    if (m_state == 0 && (open != m_loggedOpen || m_current != m_loggedContact))
    {
        m_loggedOpen = open;
        m_loggedContact = m_current;
        LogInfo("qxContactsPanel: contact %d, %d missions open", m_current + 1, open);
    }
}

// Draws the current page only, with texts placed relative to m_x and m_y so that they travel with
// the slide. It reads the selection and locks as Update left them.
void qxContactsPanel::Draw()
{
    const qxUI ui = m_owner.UI();
    qxContactPage& page = *m_pages[static_cast<size_t>(m_current)];
    if (const qxTexture* const background = page.panel.Background().GetTexture())
        page.panel.Background().Draw(
            ui, page.panel.GetPosition(),
            {static_cast<float>(background->GetImageWidth()), static_cast<float>(background->GetImageHeight())});
    page.panel.Draw();
    qxFont* const font = ui.DefaultFont();
    const auto text = [&ui](const qxString& line, float x, float y, const qxColor& color) {
        qxNewText drawn(line);
        drawn.SetColor(color);
        drawn.Draw(ui, {x, y});
    };
    // Wrapped lines stand apart by the font's height with its glow, never closer than 12 pixels.
    const float lineStep = std::max(12.0f, font != nullptr ? static_cast<float>(font->GetSize()) + 3.0f : 0.0f);
    const auto rightAligned = [&ui, &text](const qxString& line, float right, float y) {
        // The line is measured first and starts its width left of the given edge: 80 pixels
        // against m_x + 240 begin at m_x + 160.
        const qxNewText measured(line);
        text(line, right - measured.GetWidth(ui), y, kPlain);
    };
    // The language text itself is the format string, so each translation needs one placeholder for
    // the integer count.
    rightAligned(FormatStringW(Text(kUnlockedCountText).c_str(), OpenMissionCount()), m_x + 240.0f, m_y + 45.0f);
    // The contact's name is found by adding its index to kContactNameText, so the names must hold
    // consecutive language keys in page order.
    rightAligned(FormatString("%s %s", Text(kContactCaptionText), Text(kContactNameText + m_current)), m_x + 240.0f,
                 m_y + 20.0f);
    text(Text(kMissionsCaptionText), m_x + 10.0f, m_y + 240.0f, kPlain);
    if (const qxMissionInfo* const mission = GetSelectedMissionInfo())
    {
        const bool won = mission->raceWon != 0;
        float y = m_y + 260.0f;
        // A won mission shows the won text in place of its description, and the requirements below
        // are left out altogether.
        for (const qxString& line : WrapText(won ? Text(kWonText) : mission->description, 230.0f, font))
        {
            text(line, m_x + 10.0f, y, won ? kAlert : kPlain);
            y += lineStep;
        }
        if (!won)
        {
            text(Text(kRequirementsText), m_x + 10.0f, m_y + 375.0f, kPlain);
            // Zero means no money is asked for. Otherwise the line turns to the alert colour only
            // when the player has less than required; an exact match stays plain.
            if (mission->requiredMoney == 0)
                text(Text(kNoMoneyText), m_x + 10.0f, m_y + 395.0f, kPlain);
            else
                text(FormatStringW(Text(kMoneyText).c_str(), mission->requiredMoney), m_x + 10.0f, m_y + 395.0f,
                     m_progress.money < mission->requiredMoney ? kAlert : kPlain);
            // A mission further down the list waits for missions completed before it: say how many.
            const int32_t missing = m_network ? 0 : GetSelectedMission() - m_progress.missionCounter;
            // With row 5 selected and a missionCounter of 3, two missions are missing; at row 3 or
            // above the line is dropped. The network game sets the number to 0.
            if (missing > 0)
                text(FormatStringW(Text(kMissionsMissingText).c_str(), missing), m_x + 10.0f, m_y + 410.0f, kAlert);
            if (IsRefusing())
            {
                // Wrapped inside the panel, its last line just above the rule over the requirements.
                const std::vector<qxString> lines = WrapText(Text(kLockedText), 230.0f, font);
                float lockedY = m_y + kContactsAboveRequirements - lineStep * static_cast<float>(lines.size());
                for (const qxString& line : lines)
                {
                    text(line, m_x + 10.0f, lockedY, kAlert);
                    lockedY += lineStep;
                }
            }
            const int32_t respectKey = RespectRequirementText(mission->requiredRespect, m_progress.respect);
            y = m_y + 425.0f;
            for (const qxString& line : WrapText(Text(respectKey), 230.0f, font))
            {
                // Key 50200 is the one answer of RespectRequirementText drawn plain; any other key
                // appears in the alert colour.
                text(line, m_x + 10.0f, y, respectKey == 50200 ? kPlain : kAlert);
                y += lineStep;
            }
        }
    }
    if (m_previous.IsVisible())
        m_previous.Draw();
    if (m_next.IsVisible())
        m_next.Draw();
}
