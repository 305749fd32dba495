// The car settings fields, their texts and the session over the car-type table.
#include "editor/document/qxCarSettingsForm.h"

#include "editor/nodes/qxSettingsText.h"

#include "base/qxMemoryStream.h"
#include "base/qxMemoryWriter.h"
#include "vehicles/qxCarSettings.h"
#include "vehicles/qxCarTypeTable.h"

#include <array>
#include <cstdio>

namespace
{

using K = qxCarFieldKind;
using S = qxCarSettings;

constexpr int32_t kGearDecimals = 3;
constexpr int32_t kTorqueDecimals = 0;
// Reverse, neutral and at least one forward gear.
constexpr size_t kFewestGearRatios = 3;

// The order is a contract: ShowCarSettings and TakeCarSettings match texts to fields by position,
// and a refusal names a field by its index. TakeCarSettings also writes the indices of Gears (1)
// and Torque (4) as plain numbers, so moving those rows means changing them there. An Int row
// needs its integer member and a Float row its float member, since a null member pointer would be
// followed; the two list kinds need neither.
const std::array<qxCarSettingsField, 29> kFields = {{
    {1097, u"Name:", K::Int, &S::displayNameKey},
    {1122, u"Gears:", K::Gears},
    {1098, u"Differential ratio:", K::Float, nullptr, &S::differentialRatio},
    {1099, u"Transmission efficiency:", K::Float, nullptr, &S::transmissionEfficiency},
    {1102, u"Torque:", K::Torque},
    {1101, u"Torque scale:", K::Float, nullptr, &S::torqueScale},
    {1100, u"Roll friction:", K::Float, nullptr, &S::rollFriction},
    {1123, u"Aero Friction:", K::Float, nullptr, &S::aeroFriction},
    {1125, u"Rotational friction:", K::Float, nullptr, &S::rotationalFriction},
    {1126, u"Mass:", K::Float, nullptr, &S::mass},
    {1129, u"Brake Power:", K::Float, nullptr, &S::brakePower},
    {1130, u"Suspension ERP:", K::Float, nullptr, &S::suspensionERP},
    {1131, u"Suspension CFM:", K::Float, nullptr, &S::suspensionCFM},
    {1127, u"Traffic mult:", K::Int, &S::trafficWeight},
    {1128, u"Parked mult:", K::Int, &S::parkedWeight},
    {1132, u"Steering angle:", K::Float, nullptr, &S::steeringAngle},
    {1133, u"Accel1 pitch RPM:", K::Float, nullptr, &S::accel1PitchRPM},
    {1134, u"Accel2 Pitch RPM:", K::Float, nullptr, &S::accel2PitchRPM},
    {1135, u"Accel2 Min RPM", K::Float, nullptr, &S::accel2MinRPM},
    {1136, u"Accel2 Max RPM", K::Float, nullptr, &S::accel2MaxRPM},
    {1137, u"Accel2 Min Volume:", K::Float, nullptr, &S::accel2MinVolume},
    {1138, u"Accel2 Max Volume:", K::Float, nullptr, &S::accel2MaxVolume},
    {1139, u"Collision ERP:", K::Float, nullptr, &S::collisionERP},
    {1140, u"Collision CFM:", K::Float, nullptr, &S::collisionCFM},
    {1105, u"0-100:", K::Float, nullptr, &S::time0To100},
    {1106, u"0-160:", K::Float, nullptr, &S::time0To160},
    {1109, u"Top Speed:", K::Float, nullptr, &S::topSpeed},
    {1107, u"Weight:", K::Float, nullptr, &S::weight},
    {1104, u"Class:", K::Int, &S::carClass},
}};

// The gear list's own rules, said in the designer's words: the reader's would only call the file bad.
const char16_t* GearListProblem(const std::vector<float>& ratios)
{
    // The count is checked first. A null result means the list is acceptable.
    if (ratios.size() < kFewestGearRatios)
        return u"The gear list needs reverse, neutral and at least one forward gear (three ratios or more).";
    if (ratios.size() > static_cast<size_t>(kMaxGearRatios))
        return u"The gear list holds more ratios than a car type may have (32).";
    // The walk starts at 2 because the first two entries are reverse and neutral, and neutral may
    // well be 0. The list -3, 0, 3.2, 0 is refused for its last entry.
    for (size_t i = 2; i < ratios.size(); ++i)
    {
        if (ratios[i] == 0.0f)
            return u"A forward gear's ratio may not be 0.";
    }
    return nullptr;
}

} // namespace

std::span<const qxCarSettingsField> CarSettingsFields()
{
    return kFields;
}

qxString FormatCarList(const std::vector<float>& values, int32_t decimals)
{
    qxString text;
    for (size_t i = 0; i < values.size(); ++i)
    {
        // The largest float has 39 digits before the point, so with a sign and three decimals it
        // fits easily; snprintf would cut a longer text rather than overrun the buffer.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(decimals), static_cast<double>(values[i]));
        // The break goes between values only: 3.5 and 0 with three decimals give "3.500", a break
        // and "0.000".
        if (i > 0)
            text += u"\n";
        text += FromUtf8(buffer);
    }
    return text;
}

bool ParseCarList(const qxString& text, std::vector<float>& values)
{
    // Values are gathered apart from the caller's list, so a bad line halfway leaves that list as
    // it was.
    std::vector<float> parsed;
    int32_t start = 0;
    const int32_t length = text.Length();
    // The loop runs one step past the last character so that the end of the text closes the last
    // line just as a break does. The i < length test below must come first, to keep text[i] in
    // range.
    for (int32_t i = 0; i <= length; ++i)
    {
        if (i < length && text[i] != u'\n')
            continue;
        // Trimming drops a "\r" before the break along with other blanks.
        const qxString line = text.Substring({start, i - start});
        start = i + 1;
        bool blank = true;
        for (int32_t c = 0; c < line.Length() && blank; ++c)
            blank = line[c] == u' ' || line[c] == u'\t' || line[c] == u'\r';
        // Blank lines are skipped, not refused: "3.5", an empty line and "2" give two values. An
        // empty text therefore succeeds with an empty list, and it is left to TakeCarSettings to
        // refuse that.
        if (blank)
            continue;
        float value = 0.0f;
        if (!ParseFloatField(line, value))
            return false;
        parsed.push_back(value);
    }
    values = std::move(parsed);
    return true;
}

std::vector<qxString> ShowCarSettings(const qxCarSettings& settings)
{
    std::vector<qxString> texts;
    for (const qxCarSettingsField& field : kFields)
    {
        // Each kind must add exactly one text, or every later text would slip to the wrong field.
        switch (field.kind)
        {
        case K::Int:
            texts.push_back(FormatIntField(settings.*field.intValue));
            break;
        case K::Float:
            texts.push_back(FormatFloatField(settings.*field.floatValue));
            break;
        case K::Gears:
            texts.push_back(FormatCarList(settings.gearRatios, kGearDecimals));
            break;
        case K::Torque:
            texts.push_back(FormatCarList(settings.torqueCurve, kTorqueDecimals));
            break;
        }
    }
    return texts;
}

bool TakeCarSettings(const std::vector<qxString>& texts, qxCarSettings& settings, qxCarSettingsRefusal& refusal)
{
    // The loop below indexes texts by field, so a list of another length has to be turned away
    // first. The index -1 stands for a refusal that belongs to no single field.
    if (texts.size() != kFields.size())
    {
        refusal = {-1, u"The car settings are incomplete."};
        return false;
    }
    // All changes go into a copy, so any refusal leaves the record untouched. Members without a
    // field on the form keep their present values through it.
    qxCarSettings taken = settings;
    for (size_t i = 0; i < kFields.size(); ++i)
    {
        const qxCarSettingsField& field = kFields[i];
        const int32_t index = static_cast<int32_t>(i);
        bool read = true;
        switch (field.kind)
        {
        case K::Int:
            read = ParseIntField(texts[i], taken.*field.intValue);
            if (!read)
                refusal = {index, kIntFieldMessage};
            break;
        case K::Float:
            read = ParseFloatField(texts[i], taken.*field.floatValue);
            if (!read)
                refusal = {index, kFloatFieldMessage};
            break;
        case K::Gears:
        case K::Torque:
            read = ParseCarList(texts[i], field.kind == K::Gears ? taken.gearRatios : taken.torqueCurve);
            if (!read)
                refusal = {index, u"Please enter one number a line."};
            break;
        }
        if (!read)
            return false;
    }
    if (const char16_t* const problem = GearListProblem(taken.gearRatios))
    {
        refusal = {1, problem};
        return false;
    }
    // The number of forward gears is derived, not entered: seven ratios less reverse and neutral
    // make five. The count of three or more checked above keeps it at least 1.
    taken.forwardGears = static_cast<int32_t>(taken.gearRatios.size()) - 2;
    if (taken.torqueCurve.empty())
    {
        refusal = {4, u"The torque curve needs at least one value."};
        return false;
    }
    // What the game would refuse to read back (a mass of 0, a multiplier beyond its bound, ...) is refused now:
    // the cars of this type drive on the record at once, and the file is read at the next start.
    qxMemoryWriter out;
    WriteCarTypeFile(out, taken);
    qxMemoryStream in(u"car settings", out.Bytes());
    qxCarSettings reread;
    // The reader returns null when it accepts the data, otherwise the reason as text. The reread
    // copy serves only this check; what is stored is the copy made from the texts.
    if (const char* const why = ReadCarTypeFile(in, reread))
    {
        refusal = {-1, u"The game could not use these settings: the car type " + FromUtf8(why) + u"."};
        return false;
    }
    // This is the only write to the caller's record, reached once every check has passed. The
    // refusal is not reset on success, so callers must go by the result.
    settings = taken;
    return true;
}

std::vector<qxString> qxCarSettingsSession::GetNames() const
{
    std::vector<qxString> names;
    // The names are in table order, so a position in this list is the index that Select takes.
    for (int32_t i = 0; i < m_table.GetCount(); ++i)
        names.push_back(m_table.GetType(i)->name);
    return names;
}

int32_t qxCarSettingsSession::GetIndex() const
{
    // A remembered index that names no type in the table is reported as -1.
    return m_table.GetType(m_index) != nullptr ? m_index : -1;
}

std::vector<qxString> qxCarSettingsSession::Show() const
{
    const qxCarType* const type = m_table.GetType(m_index);
    return type != nullptr ? ShowCarSettings(type->settings) : std::vector<qxString>{};
}

bool qxCarSettingsSession::Store(const std::vector<qxString>& texts, qxCarSettingsRefusal& refusal)
{
    qxCarType* const type = m_table.GetType(m_index);
    // Having no current type counts as success, since there is nothing to store. That lets Select
    // move on to a first type from there.
    return type == nullptr || TakeCarSettings(texts, type->settings, refusal);
}

bool qxCarSettingsSession::Select(int32_t index, const std::vector<qxString>& texts, qxCarSettingsRefusal& refusal)
{
    // The new index is checked before anything is stored, so a bad one changes nothing; in that
    // case the refusal is not filled in. Store must run before m_index moves, because it writes
    // the texts to the type m_index names.
    if (m_table.GetType(index) == nullptr || !Store(texts, refusal))
        return false;
    m_index = index;
    return true;
}

bool qxCarSettingsSession::Save(const std::vector<qxString>& texts, qxCarSettingsRefusal& refusal)
{
    qxCarType* const type = m_table.GetType(m_index);
    // The missing type is tested here because Store would report success for it, and there would
    // be nothing to save.
    if (type == nullptr || !Store(texts, refusal))
        return false;
    // The record in memory already holds the new settings at this point, and it keeps them when
    // writing the file fails.
    if (!type->Save())
    {
        refusal = {-1, u"The car type " + type->name + u" could not be saved to Vehicles\\" + type->name +
                           u".QXC (the console says why)."};
        return false;
    }
    return true;
}
