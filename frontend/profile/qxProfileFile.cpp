// The settings-and-profile file: a bounded reader over the whole file's bytes, and the writer, which keeps to
// the reader's limits so that every file the game writes is one it reads back.
#include "frontend/profile/qxProfileFile.h"

#include "base/qxMemoryWriter.h"
#include "frontend/profile/qxControllerSets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// Reads little-endian fields from the front of the bytes. The first fault ends the reading: every later read
// gives zeros and the reason stays that of the first.
class BoundedReader
{
  public:
    explicit BoundedReader(const std::vector<uint8_t>& bytes) : m_data(bytes.data()), m_left(bytes.size()) {}

    bool Failed() const { return !m_reason.empty(); }
    const std::string& Reason() const { return m_reason; }
    size_t Left() const { return m_left; }

    void Fail(const std::string& reason)
    {
        if (m_reason.empty())
            m_reason = reason;
        m_left = 0;
    }

    bool Read(void* out, size_t count, const char* what)
    {
        if (count > m_left)
        {
            Fail(std::string("the file ends inside ") + what);
            std::memset(out, 0, count);
            return false;
        }
        std::memcpy(out, m_data, count);
        m_data += count;
        m_left -= count;
        return true;
    }

    uint8_t Byte(const char* what)
    {
        uint8_t value = 0;
        Read(&value, 1, what);
        return value;
    }

    int32_t Int(const char* what)
    {
        uint8_t b[4];
        Read(b, 4, what);
        return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                    static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    }

    float Float(const char* what)
    {
        const int32_t bits = Int(what);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof(value));
        if (!std::isfinite(value))
        {
            Fail(std::string(what) + " is not a finite number");
            return 0.0f;
        }
        return value;
    }

    // A count of elements that take at least `unit` bytes each: at most cap, and no more than the bytes left
    // can hold, so no list is sized beyond what the file could fill.
    int32_t Count(int32_t cap, size_t unit, const char* what)
    {
        const int32_t count = Int(what);
        if (Failed())
            return 0;
        if (count < 0 || count > cap)
        {
            Fail(std::string("the count of ") + what + " " + std::to_string(count) + " is outside 0.." +
                 std::to_string(cap));
            return 0;
        }
        if (static_cast<size_t>(count) * unit > m_left)
        {
            Fail(std::string("the file ends inside ") + what);
            return 0;
        }
        return count;
    }

    // An 8-bit string whose bytes widen by sign extension, as every 8-bit name of the program's files does, so
    // that it is written back as the same bytes.
    qxString Narrow(int32_t cap, const char* what)
    {
        const int32_t length = Count(cap, 1, what);
        qxString text;
        text.Resize(length);
        for (int32_t i = 0; i < length; ++i)
            text[i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(m_data[i])));
        Advance(length);
        return text;
    }

    // An 8-bit text of the first version that the newest version keeps as UTF-16: its bytes are Windows-1252
    // characters ("é" is 0xE9), which sign extension would turn into other characters for good.
    qxString NarrowText(int32_t cap, const char* what)
    {
        const int32_t length = Count(cap, 1, what);
        const qxString text = WidenString(reinterpret_cast<const char*>(m_data), length);
        Advance(length);
        return text;
    }

    qxString Wide(int32_t cap, const char* what)
    {
        const int32_t length = Count(cap, 2, what);
        qxString text;
        text.Resize(length);
        for (int32_t i = 0; i < length; ++i)
            text[i] = static_cast<char16_t>(m_data[2 * i] | m_data[2 * i + 1] << 8);
        Advance(2 * length);
        return text;
    }

  private:
    void Advance(int32_t count)
    {
        // Count has checked that the bytes are there (or failed and left nothing).
        const size_t n = std::min(static_cast<size_t>(count), m_left);
        m_data += n;
        m_left -= n;
    }

    const uint8_t* m_data;
    size_t m_left;
    std::string m_reason;
};

using Limits = qxProfileLimits;

// The player, server and high-score names are UTF-16 in the newest version and 8-bit in the first.
qxString ReadName(BoundedReader& in, bool wide, const char* what)
{
    return wide ? in.Wide(Limits::name, what) : in.NarrowText(Limits::name, what);
}

int32_t ReadCode(BoundedReader& in)
{
    const int32_t code = in.Int("a binding pair");
    if (!in.Failed() && (code < -1 || code > Limits::highestCode))
        in.Fail("the binding code " + std::to_string(code) + " is not an input code");
    return code;
}

void ReadHighScoreList(BoundedReader& in, bool wide, std::vector<qxHighScoreEntry>& entries)
{
    // A name's count and a time at the least.
    entries.resize(static_cast<size_t>(in.Count(Limits::highScoreEntries, 12, "high-score entries")));
    for (qxHighScoreEntry& entry : entries)
    {
        entry.playerName = ReadName(in, wide, "a high-score player name");
        entry.carName = ReadName(in, wide, "a high-score car name");
        entry.time = in.Float("a high-score time");
    }
}

uint8_t Flag(uint8_t value)
{
    return value != 0 ? 1 : 0;
}

// The controller sets and values later code uses as indices are put right rather than refused: the keyboard
// set is always first, and the current set always names one.
void PutRight(qxProfileRecord& record)
{
    std::vector<qxControllerBindings>& sets = record.controllerSets;
    if (sets.empty() || sets.front().deviceId != -1)
    {
        // The set it named moves up one. A number past the sets names none: counted up, the largest int would
        // overflow.
        if (record.currentController >= static_cast<int32_t>(sets.size()))
            record.currentController = 0;
        else if (record.currentController >= 0)
            ++record.currentController;
        sets.insert(sets.begin(), DefaultKeyboardSet());
    }
    if (record.currentController < -1 || record.currentController >= static_cast<int32_t>(sets.size()))
        record.currentController = 0;
    for (qxControllerBindings& set : sets)
    {
        set.directSteering = Flag(set.directSteering);
        set.forceFeedbackStrength = std::clamp(set.forceFeedbackStrength, 0.0f, 1.0f);
    }
    record.contactLevel = std::clamp(record.contactLevel, 0, 4);
    record.lastColour = std::max(record.lastColour, 0);
    record.lastCarFlag = Flag(record.lastCarFlag);
    record.prologueDone = Flag(record.prologueDone);
    record.selectedContact = std::clamp(record.selectedContact, 0, 4);
    record.selectedMission = std::max(record.selectedMission, 0);
    record.connectionChoice = record.connectionChoice != 0 ? 1 : 0;
}

// Texts and lists beyond the reader's limits are cut, so a written file always reads back.
qxString Cut(const qxString& text, int32_t cap)
{
    return text.Length() > cap ? text.Substring({0, cap}) : text;
}

template <typename T> int32_t CutCount(const std::vector<T>& list, int32_t cap)
{
    return static_cast<int32_t>(std::min(list.size(), static_cast<size_t>(cap)));
}

void WriteFinite(qxWriter& out, float value)
{
    out.WriteFloat(std::isfinite(value) ? value : 0.0f);
}

void WriteCode(qxWriter& out, int32_t code, bool joystickZero)
{
    if (code < -1 || code > Limits::highestCode)
        code = -1;
    out.WriteInt(joystickZero ? JoystickZeroCode(code) : code);
}

void WriteHighScoreList(qxWriter& out, const std::vector<qxHighScoreEntry>& entries)
{
    const int32_t count = CutCount(entries, Limits::highScoreEntries);
    out.WriteInt(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const qxHighScoreEntry& entry = entries[static_cast<size_t>(i)];
        out.WriteWideString(Cut(entry.playerName, Limits::name));
        out.WriteWideString(Cut(entry.carName, Limits::name));
        WriteFinite(out, entry.time);
    }
}

} // namespace

std::vector<uint8_t> WriteProfileFile(const qxSettingValues& settings, const qxProfileRecord& record)
{
    qxMemoryWriter out;
    out.Write("QX2", 3);
    out.WriteInt(qxProfileVersion2);
    out.WriteString(Cut(settings.videoMode, Limits::videoModeText));
    for (const int32_t value :
         {settings.textureDetail, settings.shaderDetail, settings.motionBlur, settings.dynamicReflections,
          settings.carLightShadows, settings.brightness, settings.contrast})
        out.WriteInt(value);
    WriteFinite(out, settings.effectsVolume);
    WriteFinite(out, settings.musicVolume);

    const int32_t sets = CutCount(record.controllerSets, Limits::controllerSets);
    out.WriteInt(sets);
    for (int32_t i = 0; i < sets; ++i)
    {
        const qxControllerBindings& set = record.controllerSets[static_cast<size_t>(i)];
        out.WriteInt(set.deviceId);
        const int32_t pairs = CutCount(set.pairs, Limits::pairsPerSet);
        out.WriteInt(pairs);
        for (int32_t k = 0; k < pairs; ++k)
        {
            WriteCode(out, set.pairs[static_cast<size_t>(k)].primary, i > 0);
            WriteCode(out, set.pairs[static_cast<size_t>(k)].secondary, i > 0);
        }
        out.WriteByte(set.directSteering);
        WriteFinite(out, set.forceFeedbackStrength);
    }
    out.WriteInt(record.currentController);
    out.WriteWideString(Cut(record.playerName, Limits::name));
    for (const int32_t value : {record.respect, record.money, record.contactLevel, record.missionCounter})
        out.WriteInt(value);
    const int32_t cars = CutCount(record.unlockedCars, Limits::unlockedCars);
    out.WriteInt(cars);
    for (int32_t i = 0; i < cars; ++i)
        out.WriteString(Cut(record.unlockedCars[static_cast<size_t>(i)], Limits::name));
    out.WriteString(Cut(record.lastCar, Limits::name));
    out.WriteInt(record.lastColour);
    out.WriteByte(record.lastCarFlag);
    out.WriteByte(record.prologueDone);
    out.WriteInt(record.selectedContact);
    out.WriteInt(record.selectedMission);
    const int32_t results = CutCount(record.raceResults, Limits::raceResults);
    out.WriteInt(results);
    for (int32_t i = 0; i < results; ++i)
    {
        out.WriteString(Cut(record.raceResults[static_cast<size_t>(i)].name, Limits::raceName));
        out.WriteInt(record.raceResults[static_cast<size_t>(i)].result);
    }
    const int32_t tables = CutCount(record.highScores, Limits::highScoreTables);
    out.WriteInt(tables);
    for (int32_t i = 0; i < tables; ++i)
    {
        const qxHighScoreTable& table = record.highScores[static_cast<size_t>(i)];
        out.WriteString(Cut(table.raceName, Limits::raceName));
        WriteHighScoreList(out, table.listA);
        WriteHighScoreList(out, table.listB);
    }
    out.WriteWideString(Cut(record.serverName, Limits::name));
    out.WriteInt(record.reservedSetting);
    out.WriteInt(record.connectionChoice);
    return out.Bytes();
}

bool ReadProfileFile(const std::vector<uint8_t>& bytes, qxSettingValues& settings, qxProfileRecord& record,
                     std::string& reason)
{
    BoundedReader in(bytes);
    char magic[3];
    in.Read(magic, sizeof(magic), "the header");
    const int32_t version = in.Int("the header");
    if (in.Failed())
    {
        reason = "it is shorter than its header";
        return false;
    }
    if (std::memcmp(magic, "QX2", 3) != 0)
    {
        reason = "it does not begin with QX2";
        return false;
    }
    if (version != qxProfileVersion1 && version != qxProfileVersion2)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "0x%08X", static_cast<uint32_t>(version));
        reason = std::string("its version ") + text + " is not one this game reads";
        return false;
    }
    const bool wide = version == qxProfileVersion2;

    qxSettingValues s;
    s.videoMode = in.Narrow(Limits::videoModeText, "the video mode");
    for (int32_t* value : {&s.textureDetail, &s.shaderDetail, &s.motionBlur, &s.dynamicReflections, &s.carLightShadows,
                           &s.brightness, &s.contrast})
        *value = in.Int("the video settings");
    s.effectsVolume = in.Float("the effects volume");
    s.musicVolume = in.Float("the music volume");

    qxProfileRecord r;
    // A device id, a pair count, the steering byte and the force-feedback float at the least.
    r.controllerSets.resize(static_cast<size_t>(in.Count(Limits::controllerSets, 13, "controller sets")));
    for (qxControllerBindings& set : r.controllerSets)
    {
        set.deviceId = in.Int("a controller set");
        set.pairs.resize(static_cast<size_t>(in.Count(Limits::pairsPerSet, 8, "binding pairs")));
        for (qxBindingPair& pair : set.pairs)
        {
            pair.primary = ReadCode(in);
            pair.secondary = ReadCode(in);
        }
        set.directSteering = in.Byte("a controller set");
        set.forceFeedbackStrength = in.Float("a force-feedback strength");
    }
    r.currentController = in.Int("the current controller");
    r.playerName = ReadName(in, wide, "the player name");
    for (int32_t* value : {&r.respect, &r.money, &r.contactLevel, &r.missionCounter})
        *value = in.Int("the progress counters");
    r.unlockedCars.resize(static_cast<size_t>(in.Count(Limits::unlockedCars, 4, "unlocked cars")));
    for (qxString& car : r.unlockedCars)
        car = in.Narrow(Limits::name, "an unlocked car name");
    r.lastCar = in.Narrow(Limits::name, "the last car");
    r.lastColour = in.Int("the last colour");
    r.lastCarFlag = in.Byte("the car flag");
    r.prologueDone = in.Byte("the prologue flag");
    r.selectedContact = in.Int("the selected contact");
    r.selectedMission = in.Int("the selected mission");
    r.raceResults.resize(static_cast<size_t>(in.Count(Limits::raceResults, 8, "race results")));
    for (qxRaceResult& result : r.raceResults)
    {
        result.name = in.Narrow(Limits::raceName, "a race name");
        result.result = in.Int("a race result");
    }
    // A race name's count and two list counts at the least.
    r.highScores.resize(static_cast<size_t>(in.Count(Limits::highScoreTables, 12, "high-score tables")));
    for (qxHighScoreTable& table : r.highScores)
    {
        table.raceName = in.Narrow(Limits::raceName, "a high-score race name");
        ReadHighScoreList(in, wide, table.listA);
        ReadHighScoreList(in, wide, table.listB);
    }
    r.serverName = ReadName(in, wide, "the server name");
    r.reservedSetting = in.Int("the reserved setting");
    r.connectionChoice = in.Int("the connection choice");

    if (in.Failed())
    {
        reason = in.Reason();
        return false;
    }
    if (in.Left() != 0)
    {
        reason = std::to_string(in.Left()) + " bytes follow its last field";
        return false;
    }
    PutRight(r);
    settings = s;
    record = std::move(r);
    return true;
}
