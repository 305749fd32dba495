// qxDriverDefinition: the definition file, the default joints of the skeleton's bone pairs, and the fight-move
// files with their attributes.
#include "characters/qxDriverDefinition.h"

#include "base/qxFileSystem.h"
#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "render/qxCheckedReader.h"
#include "render/qxXmlReader.h"
#include "vehicles/qxCarTypeTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

// Builds a driver's joints and fight moves in two layers: Load gives each parent and child bone a
// default joint, then Read lays the definition file's values over them. Read gathers the file in
// locals and changes members only after its last check, so a refused file leaves the defaults.
// Moves come from XML files of their own, parsed into a cache that owns them, while the lists hold
// plain pointers. The bone names must be filled before moves are read, because a damage bone is
// stored as an index into them.
constexpr char16_t kPlayersFolder[] = u"Players";
// "QX2", two words without meaning here, the version and the joint count.
constexpr int32_t kHeaderBytes = 19;
// The two names' lengths, then the values: mass, kind, low, high, two extra, low2, high2, two extra2; from
// version 1 on also the two limits-enabled words.
constexpr int32_t kNameLengthBytes = 8;
constexpr int32_t kValuesVersion0 = 10;
constexpr int32_t kValuesVersion1 = 12;

qxString UpperCase(const qxString& text)
{
    qxString upper = text;
    upper.ToUpper();
    return upper;
}

// The decimal value's integer part, saturated: a cast of a float outside the int32 range is undefined.
int32_t TruncatedNumber(const qxString& value)
{
    const float number = value.ToFloat();
    if (!std::isfinite(number))
        return 0;
    constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
    // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2, while 3000000000 is held at
    // 2147483520.
    return static_cast<int32_t>(std::clamp(number, -kLimit, kLimit));
}

// What a file says about one joint, kept apart until the whole file has been read.
struct JointEntry
{
    qxString first;
    qxString second;
    qxDriverJoint values;
};

} // namespace

bool qxDriverJoint::IsFinite() const
{
    for (const float value : {mass, firstLow, firstHigh, firstExtra[0], firstExtra[1], secondLow, secondHigh,
                              secondExtra[0], secondExtra[1]})
    {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

bool qxDriverJoint::MakeSafe()
{
    bool changed = false;
    // Tested before the minimum, because a NaN compares false with everything and would slip past
    // the check below.
    if (!std::isfinite(mass))
    {
        mass = kDefaultMass;
        changed = true;
    }
    else if (mass < kMinimumMass)
    {
        mass = kMinimumMass;
        changed = true;
    }
    for (float* stop : {&firstLow, &firstHigh})
    {
        // A stop of 200 becomes 180, one that is not finite becomes 0.
        const float safe = std::isfinite(*stop) ? std::clamp(*stop, -kMaximumStop, kMaximumStop) : 0.0f;
        // A NaN is unequal to any value, so replacing one also counts as a change.
        changed = changed || safe != *stop;
        *stop = safe;
    }
    // Ordered after clamping: low 200 and high -200 become 180 and -180 first, then -180 and 180.
    if (firstLow > firstHigh)
    {
        std::swap(firstLow, firstHigh);
        changed = true;
    }
    return changed;
}

const qxBone* GetRagdollRoot(const qxSkeleton& skeleton)
{
    const std::vector<qxBone>& top = skeleton.GetBones();
    if (top.empty())
        return nullptr;
    // The skeleton's animated root is the first child of its last top-level bone.
    return skeleton.GetAnimatedRoot() != nullptr ? &top.back() : &top.front();
}

bool IsGamePath(const qxString& path)
{
    if (path.IsEmpty() || path[0] == u'\\' || path[0] == u'/' || path.FindCharReverse(u':') >= 0)
        return false;
    int32_t start = 0;
    // Runs one step past the end so that the last component, which has no separator after it, is
    // checked too.
    for (int32_t i = 0; i <= path.Length(); ++i)
    {
        if (i < path.Length() && path[i] != u'\\' && path[i] != u'/')
            continue;
        // In "a\..\b" the separator at index 4 closes the part that starts at 2 with length 2,
        // which is ".." and refuses the path. Empty parts from doubled separators pass.
        const qxString part = path.Substring({start, i - start});
        if (part == qxString(u".") || part == qxString(u".."))
            return false;
        start = i + 1;
    }
    return true;
}

void WriteDriverDefinitionFile(qxWriter& out, int32_t version, const std::vector<qxDriverJoint>& joints,
                               const std::vector<qxString>& moveFiles)
{
    // Three letters and four ints make 3 + 4 * 4 = 19 bytes, the header size Read asks for. The
    // order of all writes here must stay in step with Read.
    out.Write("QX2", 3);
    out.WriteInt(0);
    out.WriteInt(0);
    out.WriteInt(version);
    out.WriteInt(static_cast<int32_t>(joints.size()));
    for (const qxDriverJoint& joint : joints)
    {
        out.WriteString(joint.firstBone);
        out.WriteString(joint.secondBone);
        out.WriteFloat(joint.mass);
        out.WriteInt(joint.kind);
        if (version >= 1)
            out.WriteInt(joint.firstEnabled);
        for (const float value : {joint.firstLow, joint.firstHigh, joint.firstExtra[0], joint.firstExtra[1]})
            out.WriteFloat(value);
        if (version >= 1)
            out.WriteInt(joint.secondEnabled);
        for (const float value : {joint.secondLow, joint.secondHigh, joint.secondExtra[0], joint.secondExtra[1]})
            out.WriteFloat(value);
    }
    // Below version 2 the layout ends with the joints, so the given move files are not written.
    if (version < 2)
        return;
    out.WriteInt(static_cast<int32_t>(moveFiles.size()));
    for (const qxString& file : moveFiles)
        out.WriteString(file);
}

bool qxDriverDefinition::Load(const qxString& fileName)
{
    // Cuts the last four characters whatever they are; a shorter file name leaves the name empty.
    name = fileName.Length() >= 4 ? fileName.Substring({0, fileName.Length() - 4}) : qxString();
    folder = qxString(kPlayersFolder) + u"\\" + name;
    nameHash = HashCarTypeName(name);
    m_skeleton = std::make_unique<qxSkeleton>(folder + u"\\Body.QXSK", nullptr);
    // The defaults are made before the definition file is opened, so they are there even when Load
    // returns false. Bones and joints are appended, so a second Load on the same object would add
    // them again.
    if (const qxBone* const root = GetRagdollRoot(*m_skeleton))
        AddBoneJoints(*root, 0);
    if (!IsGamePath(fileName))
    {
        LogWarning("qxDriverDefinition: \"%s\" is not a file of the players' folder", fileName);
        return false;
    }
    const qxString path = qxString(kPlayersFolder) + u"\\" + fileName;
    if (!FileExists(path))
        return false;
    std::unique_ptr<qxStream> stream = OpenFile(path);
    return Read(*stream);
}

bool qxDriverDefinition::Read(qxStream& stream)
{
    const qxString& file = stream.GetName();
    // A file too short for the header, or another kind of file, leaves the defaults without a word: the
    // players' folder has car files of the same extension.
    if (stream.GetSize() < kHeaderBytes)
        return false;
    qxCheckedReader in(stream);
    char magic[3] = {};
    in.ReadFully(magic, 3);
    if (magic[0] != 'Q' || magic[1] != 'X' || magic[2] != '2')
        return false;
    in.ReadInt();
    in.ReadInt();
    const int32_t version = in.ReadInt();
    // The values take 40 bytes per joint in version 0 and 48 from version 1 on. With 8 bytes for
    // the name lengths, the smallest joint is 48 or 56 bytes.
    const int32_t valueBytes = 4 * (version >= 1 ? kValuesVersion1 : kValuesVersion0);
    const int32_t count = in.ReadCount(kNameLengthBytes + valueBytes);
    if (in.Failed())
    {
        LogWarning("qxDriverDefinition: %s has a joint count its size cannot hold", file);
        return false;
    }
    // Sized only after the count has passed the check against the file, so a damaged count cannot
    // ask for a huge allocation.
    std::vector<JointEntry> entries(static_cast<size_t>(count));
    for (JointEntry& entry : entries)
    {
        entry.first = in.ReadString();
        entry.second = in.ReadString();
        // The names vary in length, so the smallest-joint check on the count is not enough. Once
        // this one passes, the fixed block of values below is fully there.
        if (in.Failed() || in.Remaining() < valueBytes)
        {
            LogWarning("qxDriverDefinition: %s ends inside a joint", file);
            return false;
        }
        qxDriverJoint& v = entry.values;
        v.mass = in.ReadFloat();
        v.kind = in.ReadInt();
        if (version >= 1)
            v.firstEnabled = in.ReadInt();
        v.firstLow = in.ReadFloat();
        v.firstHigh = in.ReadFloat();
        v.firstExtra[0] = in.ReadFloat();
        v.firstExtra[1] = in.ReadFloat();
        if (version >= 1)
            v.secondEnabled = in.ReadInt();
        v.secondLow = in.ReadFloat();
        v.secondHigh = in.ReadFloat();
        v.secondExtra[0] = in.ReadFloat();
        v.secondExtra[1] = in.ReadFloat();
        // Must come before MakeSafe, which would replace such a mass or stop with a default and
        // let the file through.
        if (!v.IsFinite())
        {
            LogWarning("qxDriverDefinition: %s gives the joint %s-%s a value that is not a number", file, entry.first,
                       entry.second);
            return false;
        }
        // A value that is merely out of range is mended and logged; the file is still taken.
        if (v.MakeSafe())
            LogWarning("qxDriverDefinition: %s: the joint %s-%s gets mass %f and stops %f to %f", file, entry.first,
                       entry.second, v.mass, v.firstLow, v.firstHigh);
    }
    std::vector<qxString> files;
    if (version >= 2)
    {
        const int32_t m = in.ReadCount(4);
        for (int32_t i = 0; i < m && !in.Failed(); ++i)
            files.push_back(in.ReadString());
        if (in.Failed())
        {
            LogWarning("qxDriverDefinition: %s ends inside its move list", file);
            return false;
        }
    }

    // From here on the file is accepted and the members change. If it names the same pair twice,
    // the later entry wins.
    for (const JointEntry& entry : entries)
    {
        qxDriverJoint* joint = FindJoint(entry.first, entry.second);
        if (joint == nullptr)
        {
            // A pair the skeleton does not have is added with depth 0.
            joint = &joints.emplace_back();
            joint->firstBone = entry.first;
            joint->secondBone = entry.second;
        }
        // The file carries no depth, and the assignment of the whole struct would reset it to 0,
        // so it is saved and put back. The names need the same care, as they are empty in the
        // entry's values.
        const int32_t depth = joint->depth;
        *joint = entry.values;
        joint->firstBone = entry.first;
        joint->secondBone = entry.second;
        joint->depth = depth;
    }
    moveFiles = files;
    // A move file that is missing or has errors does not refuse the definition; Read still returns
    // true.
    for (const qxString& moveFile : moveFiles)
        LoadMoveFile(moveFile, moves);
    return true;
}

void qxDriverDefinition::AddBoneJoints(const qxBone& bone, int32_t depth)
{
    // Added before the children, so a bone's index is its place in a depth-first walk with parents
    // first.
    boneNames.push_back(UpperCase(bone.name));
    for (const qxBone& child : bone.children)
    {
        qxDriverJoint& joint = joints.emplace_back();
        joint.firstBone = bone.name;
        joint.secondBone = child.name;
        joint.depth = depth;
        // The recursion grows the joints vector and may move it, so the reference above must not
        // be used after this call. For A with children B and D, and C below B, the joints are A-B,
        // B-C, A-D with depths 0, 1, 0.
        AddBoneJoints(child, depth + 1);
    }
}

// The order matters: the parent bone is first. The pointer holds only until the joints vector
// grows.
qxDriverJoint* qxDriverDefinition::FindJoint(const qxString& first, const qxString& second)
{
    const auto found = std::find_if(joints.begin(), joints.end(), [&](const qxDriverJoint& joint) {
        return joint.firstBone == first && joint.secondBone == second;
    });
    return found != joints.end() ? &*found : nullptr;
}

// The caller must pass the name in upper case already; with equal names the first index is
// returned.
int32_t qxDriverDefinition::FindBoneName(const qxString& upperName) const
{
    const auto found = std::find(boneNames.begin(), boneNames.end(), upperName);
    return found != boneNames.end() ? static_cast<int32_t>(found - boneNames.begin()) : -1;
}

void qxDriverDefinition::LoadMoveFile(const qxString& fileName, std::vector<qxFightMove*>& list)
{
    if (const auto cached = m_moveCache.find(fileName); cached != m_moveCache.end())
    {
        list.push_back(cached->second.get());
        return;
    }
    if (!IsGamePath(fileName))
    {
        LogWarning("qxDriverDefinition: the move file \"%s\" is not a path of the game folder", fileName);
        return;
    }
    if (!FileExists(fileName))
        return;
    // The definition's own moves load at depth 0 and their combos at 1, so a chain may hold 32
    // files and the next one, at depth 32, is left out. Moves already in the cache were returned
    // above, whatever the depth.
    if (m_parseDepth >= kMaxComboDepth)
    {
        LogWarning("qxDriverDefinition: %s is more than %d combos deep; it is left out", fileName, kMaxComboDepth);
        return;
    }
    std::unique_ptr<qxStream> stream = OpenFile(fileName);
    if (stream->GetSize() > kMaxMoveFileBytes)
    {
        LogWarning("qxDriverDefinition: the move file %s is larger than %d bytes", fileName, kMaxMoveFileBytes);
        return;
    }
    // Entered before the parse: a combo that leads back here finds this move instead of reading it again.
    qxFightMove* const move = (m_moveCache[fileName] = std::make_unique<qxFightMove>()).get();
    // The move sits behind a unique_ptr, so this pointer stays good while nested combos add to the
    // cache. It remains in the list even if the parse below fails.
    list.push_back(move);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(stream->GetSize(), 0)));
    stream->ReadFully(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Closed before the parse, so that a chain of combos does not keep a file open at each level.
    stream.reset();

    ReadMove(*move, bytes, fileName);
}

bool qxDriverDefinition::ReadMove(qxFightMove& move, const std::vector<uint8_t>& bytes, const qxString& fileName)
{
    // Raised only around the parse, because its callback can come back into LoadMoveFile through a
    // combo attribute.
    ++m_parseDepth;
    const bool parsed = qxXmlReader::Parse(bytes.data(), static_cast<int32_t>(bytes.size()),
                                           [this, &move](const qxString&, const qxXmlAttributes& attributes) {
                                               for (const auto& [attribute, value] : attributes)
                                                   ApplyMoveAttribute(move, attribute, value);
                                           });
    --m_parseDepth;
    if (!parsed)
        LogWarning("%s contains errors", fileName);
    return parsed;
}

void qxDriverDefinition::ApplyMoveAttribute(qxFightMove& move, const qxString& attribute, const qxString& value)
{
    const qxString key = UpperCase(attribute);
    // A refused path gives null, which also replaces an animation set by an earlier attribute.
    const auto animation = [&value]() -> std::unique_ptr<qxAnimation> {
        if (!IsGamePath(value))
        {
            LogWarning("qxDriverDefinition: the animation \"%s\" is not a path of the game folder", value);
            return nullptr;
        }
        return std::make_unique<qxAnimation>(value, true);
    };
    // When an attribute is repeated, single values keep the last one, key modifiers are combined,
    // and combos and damage bones are appended. Unknown attributes are ignored.
    if (key == qxString(u"KEY"))
        move.key = FightKeyFromName(value);
    else if (key == qxString(u"KEYMODIFIER"))
        move.keyModifier |= FightKeyFromName(value);
    else if (key == qxString(u"BEGIN"))
        move.beginAnimation = animation();
    else if (key == qxString(u"END"))
        move.endAnimation = animation();
    else if (key == qxString(u"COMBO"))
        LoadMoveFile(value, move.combos);
    else if (key == qxString(u"DAMAGE"))
        move.damage = value.ToFloat();
    else if (key == qxString(u"FORCE"))
        move.force = value.ToFloat();
    else if (key == qxString(u"RAGDOLLTIME"))
        move.ragdollTime = value.ToFloat();
    else if (key == qxString(u"BEGINSOUND"))
        move.beginSound = TruncatedNumber(value);
    else if (key == qxString(u"HITSOUND"))
        move.hitSound = TruncatedNumber(value);
    else if (key == qxString(u"ENDSOUND"))
        move.endSound = TruncatedNumber(value);
    else if (key == qxString(u"DAMAGEBONE"))
    {
        // A bone the skeleton does not have gives -1 and is dropped without a log line.
        const int32_t index = FindBoneName(UpperCase(value));
        if (index >= 0)
            move.damageBones.push_back(index);
    }
}
