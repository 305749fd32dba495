// Pedestrian types: loading a type folder, the kind a folder name gives, the table and the lookup by name.
#include "characters/qxPedType.h"

#include "base/qxFileSystem.h"
#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "base/qxMatrix.h"
#include "characters/qxSkinnedBody.h"
#include "core/qxVideoDevice.h"
#include "render/qxAnimation.h"
#include "render/qxModelInstance.h"
#include "render/qxSkeleton.h"

#include <numbers>

namespace
{

// Load stores the file for name i in slot i, so this order must match the Animation enum in the
// header: "Hit" at index 5 is kHit. Moving a name also changes whether its absence is logged,
// since Load reports only the indices below kReportedAnimations.
constexpr const char* kAnimationNames[qxPedType::kAnimationCount] = {
    "Walk",       "Jump",       "Run",       "die_front",  "die_back",   "Hit",  "Launch", "Show1", "Show2",
    "StandShoot", "WalkFShoot", "RunFShoot", "WalkLShoot", "WalkRShoot", "Wave", "Idle",   "Pray"};

// The preview stands on its placement: raised by the body's centre height plus this, at the model scale.
constexpr float kPreviewLift = 10.0f;

qxString Upper(qxString text)
{
    text.ToUpper();
    return text;
}

// The loaded animation; a reported one that is missing is named in the log (a damaged one the loader names).
std::unique_ptr<qxAnimation> LoadAnimation(const qxString& path, bool reported)
{
    // The object is made whether or not the file exists, so a missing file still leaves a non-null
    // entry in the type.
    auto animation = std::make_unique<qxAnimation>(path, reported);
    if (reported && !FileExists(path))
        LogPrint("Failed loading animation %s", path);
    return animation;
}

} // namespace

int32_t qxPedType::KindFlagsOf(const qxString& folder)
{
    const qxString upper = Upper(folder);
    // A word counts wherever it stands in the name, even inside a longer one: "Copper" contains
    // "COP" and gives kCop.
    const auto contains = [&upper](const char16_t* word) { return upper.Find(word) < upper.Length(); };
    int32_t flags = 0;
    if (contains(u"TERRORIST"))
        flags |= kTerrorist;
    if (contains(u"HOOKER"))
        flags |= kHooker;
    if (contains(u"COP"))
        flags |= kCop;
    if (contains(u"SPECIAL"))
        flags |= kSpecial;
    // kOrdinary is a fallback and is never combined with another flag: "TERRORIST_HOOKER" gives 1
    // | 2 = 3, "Farmer" gives 8.
    return flags != 0 ? flags : kOrdinary;
}

qxPedType::qxPedType(const qxString& folder)
    : name(folder), skeletonPath(FormatString("Pedestrians\\%s\\Body.QXSK", folder)), kindFlags(KindFlagsOf(folder))
{
}

// Defined here because the header only forward-declares the model, animation and skeleton classes,
// and unique_ptr needs the complete types to delete them.
qxPedType::~qxPedType() = default;

// Checks what can refuse the folder first, the skeleton and then the body, and only then fills the
// animations, attacks and sounds, whose absence refuses nothing. Call it once per object: the
// attack and bone parameter lists are appended to, so a second call would double them.
bool qxPedType::Load(qxVideoDevice* video, qxShaderParams* params)
{
    const qxString folder = FormatString("Pedestrians\\%s\\", name);
    {
        // Each pedestrian poses its own copy of the skeleton: a file that gives none would leave it boneless.
        qxSkeleton probe;
        const std::unique_ptr<qxStream> stream = OpenFile(skeletonPath);
        // The size test comes first so that Load never reads a stream that reports a negative
        // size.
        if (stream->GetSize() < 0 || !probe.Load(*stream) || probe.GetAnimatedRoot() == nullptr)
        {
            LogPrint("qxPedType: ^1%s^7 is refused: its skeleton Body.QXSK is missing or damaged", name);
            return false;
        }
    }
    if (video != nullptr)
    {
        qxSkinnedBody made = CreateSkinnedBody(*video, folder + u"Body.QXM", params);
        // A body without a box would give the pedestrian an empty collision box and a zero-sized probe.
        if (!HasVolume(made.box))
        {
            LogPrint("qxPedType: ^1%s^7 is refused: its body Body.QXM is missing or damaged", name);
            return false;
        }
        // Half a turn about y negates x and z and keeps y: a centre of (1, 50, 2) becomes (-1, 50,
        // -2), while the extents stay the same.
        qxMatrix halfTurn;
        halfTurn.RotateAxisPost({0.0f, 1.0f, 0.0f}, std::numbers::pi_v<float>);
        const qxBox turned = TransformBox(made.box, halfTurn);
        boundsCentre = turned.centre;
        // Stored as the full size, so code that needs half extents, such as PersonFootprint,
        // halves it again and applies the model scale.
        size = turned.halfExtents * 2.0f;
        helpers = std::move(made.helpers);
        body = std::move(made.instance);
        if (FileExists(folder + u"Body2.QXM"))
        {
            // Only the instance is kept. The size and the helper points still come from the first
            // body.
            body2 = CreateSkinnedBody(*video, folder + u"Body2.QXM", params).instance;
            for (int32_t i = 0; i < qxSkeleton::kMaxBones; ++i)
                body2BoneParams.push_back(body2->AddParam(FormatString("WorldArray[%d]", i), 3, true));
        }
    }

    for (int32_t i = 0; i < kAnimationCount; ++i)
        animations[static_cast<size_t>(i)] =
            LoadAnimation(FormatString("%s%s.QXA", folder, kAnimationNames[i]), i < kReportedAnimations);

    // Sorted, so that the attack indices (which pick the hit zone) are the same on every machine.
    for (const char16_t* pattern : {u"AttackH*.QXA", u"AttackL*.QXA"})
    {
        // These results are used as paths as they are, while the sound sets below pass false as
        // the third argument and put the folder in front themselves.
        std::vector<qxString> files;
        ListFiles(files, folder + pattern, true, true);
        for (const qxString& file : files)
        {
            attacks.push_back(LoadAnimation(file, true));
            // Drops the four characters of ".QXA": "AttackH1.QXA" becomes "AttackH1.WAV". Pushing
            // both lists together keeps a sound at the index of its attack.
            attackSounds.push_back(file.Substring({0, file.Length() - 4}) + u".WAV");
        }
        // Character 6 of the pattern is the H or L after "Attack". The count is taken after the
        // first pass, so with 3 high and 2 low attacks, indices 0 to 2 are high and 3 to 4 low.
        if (pattern[6] == u'H')
            highAttackCount = static_cast<int32_t>(attacks.size());
    }

    const std::pair<const char16_t*, std::vector<qxString>*> soundSets[] = {
        {u"Hit*.WAV", &hitSounds},     {u"Die*.WAV", &dieSounds},          {u"Scream*.WAV", &screamSounds},
        {u"Shout*.WAV", &shoutSounds}, {u"gun_fire*.WAV", &gunFireSounds}, {u"Pray*.WAV", &praySounds}};
    for (const auto& [pattern, names] : soundSets)
    {
        ListFiles(*names, folder + pattern, false, true);
        for (qxString& file : *names)
            file = folder + file;
    }
    return true;
}

void qxPedType::RenderPreview(const qxMatrix& placement, int32_t pass)
{
    if (m_previewSkeleton == nullptr)
        m_previewSkeleton = std::make_unique<qxSkeleton>(skeletonPath, body.get());
    qxMatrix world;
    world.Scale({kModelScale, kModelScale, kModelScale});
    world = world * placement;
    // With a body centre at height 90 the lift is (90 + 10) * 1.08 = 108, and the model is moved
    // by twice that, 216 units.
    const float lift = (boundsCentre.y + kPreviewLift) * kModelScale;
    world.Translate({0.0f, 2.0f * lift, 0.0f});
    m_previewSkeleton->Render(world, pass, 0);
}

void LoadPedTypes(qxPedTypeTable& table, qxVideoDevice* video, qxShaderParams* params)
{
    // Only the listing starts afresh. m_loaded keeps its types, so pointers handed out by an
    // earlier call stay valid.
    table.m_listed.clear();
    for (const qxString& folder : ListFilesInEverySource(u"Pedestrians\\*."))
    {
        qxPedType* type = nullptr;
        for (const std::shared_ptr<qxPedType>& loaded : table.m_loaded)
        {
            if (Upper(loaded->name) == Upper(folder))
                type = loaded.get();
        }
        if (type == nullptr)
        {
            auto made = std::make_unique<qxPedType>(folder);
            // A refused folder is not remembered, so the next call tries it, and logs it, again.
            if (!made->Load(video, params))
                continue;
            // The pointer is to the type itself and not to the vector's element, so it survives
            // when m_loaded grows.
            type = table.m_loaded.emplace_back(std::move(made)).get();
        }
        table.m_listed.push_back(type);
    }
}

qxPedType* FindPedType(const qxPedTypeTable& table, const qxString& name)
{
    if (table.IsEmpty())
        return nullptr;
    const qxString wanted = Upper(name);
    for (qxPedType* const type : table)
    {
        // A prefix is enough, so "cop" finds "Cop_Fat". With both "Cop" and "Cop2" listed, the
        // sorted order puts the exact name first.
        if (Upper(type->name).StartsWith(wanted))
            return type;
    }
    LogPrint("Unable to find Ped: %s", name);
    return table.GetTypes().front();
}
