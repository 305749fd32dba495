// qxProfileRaceBook: race records over the profile's high-score tables.
#include "frontend/profile/qxProfileRaceBook.h"

#include "core/qxEngine.h"
#include "frontend/menus/qxNewHighScore.h"
#include "frontend/profile/qxProfile.h"

namespace
{
// Keeps race times in the profile's high-score tables, where a race's number is its table's index.
// FindOrAddRace turns a name into that number, which then picks the list to copy out or to replace
// and save. A number outside the tables gives null, read as no times and ignored on writing.
std::vector<qxHighScoreEntry>* ListOf(qxProfile& profile, int32_t race, qxRaceList list)
{
    if (race < 0 || static_cast<size_t>(race) >= profile.highScores.size())
        return nullptr;
    qxHighScoreTable& table = profile.highScores[static_cast<size_t>(race)];
    return list == qxRaceList::Track ? &table.listA : &table.listB;
}
} // namespace

int32_t qxProfileRaceBook::FindOrAddRace(const qxString& name)
{
    for (size_t i = 0; i < m_profile.highScores.size(); ++i)
    {
        if (m_profile.highScores[i].raceName == name)
            return static_cast<int32_t>(i);
    }
    qxHighScoreTable table;
    table.raceName = name;
    // Appending leaves the numbers already handed out unchanged. Nothing is saved here; the empty
    // table reaches the file with a later save.
    m_profile.highScores.push_back(std::move(table));
    return static_cast<int32_t>(m_profile.highScores.size() - 1);
}

std::vector<qxRaceTime> qxProfileRaceBook::GetTimes(int32_t race, qxRaceList list) const
{
    std::vector<qxRaceTime> times;
    if (const std::vector<qxHighScoreEntry>* const lines = ListOf(m_profile, race, list))
    {
        for (const qxHighScoreEntry& line : *lines)
            times.push_back({line.playerName, line.carName, line.time});
    }
    return times;
}

void qxProfileRaceBook::SetTimes(int32_t race, qxRaceList list, const std::vector<qxRaceTime>& times)
{
    std::vector<qxHighScoreEntry>* const lines = ListOf(m_profile, race, list);
    if (lines == nullptr)
        return;
    // The whole list is replaced in the order given, without sorting, so an empty vector erases
    // the stored times.
    lines->clear();
    for (const qxRaceTime& time : times)
        lines->push_back({time.player.IsEmpty() ? m_profile.playerName : time.player, time.car, time.time});
    m_profile.Save();
}

std::unique_ptr<qxHighScoreView> qxProfileRaceBook::MakeHighScoreScreen()
{
    // An engine may have no video device, so both are tested.
    if (m_engine == nullptr || m_engine->GetVideoDevice() == nullptr)
        return nullptr;
    return std::make_unique<qxNewHighScore>(m_engine, m_profile);
}
