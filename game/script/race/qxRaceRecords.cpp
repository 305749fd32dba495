// The ordering rule of race records.
#include "script/race/qxRaceRecords.h"

#include "base/qxFormat.h"

#include <algorithm>

// Places a time in a record list kept in ascending order, and turns seconds into display text.
int32_t InsertRaceTime(std::vector<qxRaceTime>& list, const qxRaceTime& record, size_t limit)
{
    if (list.empty())
    {
        list.push_back(record);
        return 0;
    }
    const auto place =
        std::find_if(list.begin(), list.end(), [&](const qxRaceTime& line) { return line.time > record.time; });
    if (place == list.end())
        return -1;
    const auto index = static_cast<int32_t>(place - list.begin());
    list.insert(place, record);
    if (list.size() > limit)
        list.resize(limit);
    // A list that came in longer than the limit can take the record at a place the cut removes
    // again; that counts as not entered.
    return static_cast<size_t>(index) < limit ? index : -1;
}

qxString FormatMinutesSeconds(float seconds)
{
    double t = seconds > 0.0f ? static_cast<double>(seconds) : 0.0;
    t = std::min(t, 36e6);
    const auto minutes = static_cast<int32_t>(t / 60.0);
    const auto rest = static_cast<int32_t>(t - minutes * 60.0);
    // 65.9 seconds give 1 and 5, and the padded format makes that 1:05.
    return FormatString(rest < 10 ? "%d:0%d" : "%d:%d", minutes, rest);
}
