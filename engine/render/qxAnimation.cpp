// The .QXA reader in its two layouts and key sampling.
#include "render/qxAnimation.h"
#include "base/qxFileSystem.h"
#include "base/qxLog.h"
#include "render/qxCheckedReader.h"
#include "render/qxSpatial.h"
#include <cmath>

namespace
{
// Reads a keyed bone animation from either of two file layouts into the same bone names and keys,
// then samples poses between keys. Load tells the layouts apart and hands over to ReadCurrent or
// ReadOlder, which read the names first because ReadKeys sizes each key's poses by them. A failed
// load leaves the animation empty, and the sampling methods then return without touching their
// outputs.
constexpr int32_t kLayoutMark = 0x100000;
constexpr int32_t kMatrixBytes = 64;
constexpr int32_t kOlderBoneKeyBytes = 28;
constexpr int32_t kOlderBoneExtraBytes = 28;

// Durations drive the layer clocks; a negative or non-finite one would stall or reverse them.
bool ValidDuration(float duration)
{
    return std::isfinite(duration) && duration >= 0.0f;
}
} // namespace

qxAnimation::qxAnimation(const qxString& name, bool warn)
{
    // Cuts four characters whatever they are, so "walk.abc" opens "walk.QXA"; a shorter name is
    // kept whole.
    const qxString base = name.Length() >= 4 ? name.Substring({0, name.Length() - 4}) : name;
    std::unique_ptr<qxStream> stream = OpenFile(base + qxString(".QXA"));
    if (stream->GetSize() >= 0)
        Load(*stream, name, warn);
}

void qxAnimation::Clear()
{
    m_boneNames.clear();
    m_keys.clear();
    m_totalLength = 0.0f;
    m_loopLength = 0.0f;
}

bool qxAnimation::Load(qxStream& stream, const qxString& name, bool warn)
{
    // Cleared before any check, so a rejected file cannot leave the previous animation behind.
    Clear();
    if (stream.GetSize() <= 9)
    {
        if (warn)
            LogPrint("Failed loading animation %s", name);
        return false;
    }
    qxCheckedReader in(stream);
    char magic[3] = {};
    in.ReadFully(magic, 3);
    const int32_t mark = in.ReadInt();
    bool ok = false;
    if (magic[0] == 'Q' && magic[1] == 'X' && magic[2] == '2')
    {
        // The layouts differ in where the mark stands: directly after the three letters in the
        // current one, one integer later in the older one.
        if (mark == kLayoutMark)
            ok = ReadCurrent(in);
        else if (in.ReadInt() == kLayoutMark)
            ok = ReadOlder(in);
        else
        {
            LogPrint("%s is NOT a QXA File", name);
            return false;
        }
        // Both tests matter: a bad duration makes ReadKeys return false even when the reader
        // itself has not failed.
        if (!ok || in.Failed())
        {
            LogPrint("%s is a damaged animation", name);
            Clear();
            return false;
        }
        return true;
    }
    LogPrint("%s is NOT a QXA File", name);
    return false;
}

bool qxAnimation::ReadKeys(qxCheckedReader& in, bool older)
{
    const int32_t boneCount = static_cast<int32_t>(m_boneNames.size());
    // Passes the bytes one key takes, its duration plus a pose per bone: for 10 bones 4 + 10 * 64
    // = 644, or 284 in the older layout. The product is 64-bit so a large bone count cannot
    // overflow it.
    const int32_t keyCount =
        in.ReadCount(4 + static_cast<int64_t>(boneCount) * (older ? kOlderBoneKeyBytes : kMatrixBytes));
    m_keys.resize(static_cast<size_t>(keyCount));
    float sum = 0.0f;
    for (qxAnimKey& key : m_keys)
    {
        key.duration = in.ReadFloat();
        if (!ValidDuration(key.duration))
            return false;
        key.poses.resize(static_cast<size_t>(boneCount));
        for (qxBoneKey& pose : key.poses)
        {
            if (older)
            {
                pose.position = in.ReadVector3();
                pose.rotation = in.ReadQuaternion();
                continue;
            }
            qxMatrix matrix;
            for (auto& row : matrix.m)
                for (float& value : row)
                    value = in.ReadFloat();
            // The current layout stores a whole matrix per bone; it is reduced to a rotation and
            // the translation in its fourth row.
            pose.rotation.SetMatrix3(matrix);
            pose.position = {matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]};
        }
        sum += key.duration;
    }
    // Durations of 0.5, 0.25 and 0.25 give a total of 1.0 and a loop length of 0.75; a single key
    // gives a loop length of 0.
    m_totalLength = sum;
    // The older layout stores no loop length: the durations without the last, as in the current layout.
    if (keyCount > 0)
        m_loopLength = sum - m_keys.back().duration;
    return !in.Failed();
}

bool qxAnimation::ReadCurrent(qxCheckedReader& in)
{
    const int32_t boneCount = in.ReadCount(4);
    m_boneNames.resize(static_cast<size_t>(boneCount));
    for (qxString& boneName : m_boneNames)
        boneName = in.ReadString();
    return ReadKeys(in, false);
}

bool qxAnimation::ReadOlder(qxCheckedReader& in)
{
    // This integer and the float after the total are read only to move past them.
    in.ReadInt();
    const float total = in.ReadFloat();
    in.ReadFloat();
    const int32_t boneCount = in.ReadCount(4 + kOlderBoneExtraBytes);
    m_boneNames.resize(static_cast<size_t>(boneCount));
    for (qxString& boneName : m_boneNames)
    {
        boneName = in.ReadString();
        in.Skip(kOlderBoneExtraBytes);
    }
    if (!ReadKeys(in, true))
        return false;
    // Has to follow ReadKeys, which sets the total to its own sum; the stored total replaces that,
    // while the loop length stays derived from the keys.
    m_totalLength = total;
    return true;
}

int32_t qxAnimation::FindBone(const qxString& name) const
{
    // With duplicate names the first match wins.
    for (size_t i = 0; i < m_boneNames.size(); ++i)
    {
        if (m_boneNames[i] == name)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void qxAnimation::SampleBone(int32_t bone, int32_t key, float timeInKey, qxVector3& position, qxQuaternion& rotation,
                             bool wrap) const
{
    const int32_t keyCount = GetKeyCount();
    if (keyCount == 0 || bone < 0 || bone >= GetBoneCount())
        return;
    key = Clamp(key, 0, keyCount - 1);
    const qxBoneKey& cur = m_keys[static_cast<size_t>(key)].poses[static_cast<size_t>(bone)];
    // Starting from the key itself means the last key blends with itself when not wrapping, which
    // holds its pose. With 4 keys, key 3 goes on to key 0 when wrapping and stays at 3 otherwise.
    int32_t nextKey = key;
    if (wrap)
        nextKey = (key + 1) % keyCount;
    else if (key + 1 < keyCount)
        nextKey = key + 1;
    const qxBoneKey& next = m_keys[static_cast<size_t>(nextKey)].poses[static_cast<size_t>(bone)];
    // A key of no duration is already over: its sample is the next key's pose.
    const float duration = m_keys[static_cast<size_t>(key)].duration;
    const float u = duration > 0.0f ? timeInKey / duration : 1.0f;
    position = LerpVector3(cur.position, next.position, std::isnan(u) ? 0.0f : u);
    rotation = SlerpQuaternionClamped(cur.rotation, next.rotation, u);
}

void qxAnimation::GetBoneEndpoints(int32_t bone, qxVector3& first, qxVector3& last) const
{
    // The outputs stay as the caller set them when there are no keys or no such bone; with one key
    // both get the same position.
    if (m_keys.empty() || bone < 0 || bone >= GetBoneCount())
        return;
    first = m_keys.front().poses[static_cast<size_t>(bone)].position;
    last = m_keys.back().poses[static_cast<size_t>(bone)].position;
}
