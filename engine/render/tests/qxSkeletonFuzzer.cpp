// Feeds any bytes to the .QXSK reader, then poses what it accepts with the sample walk and asks for bones.
#include "base/qxMemoryStream.h"
#include "render/qxSkeleton.h"
#include "tools/SampleModels.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    qxMemoryStream stream(u"Fuzz.QXSK", data, static_cast<int32_t>(size));
    qxSkeleton skeleton;
    if (!skeleton.Load(stream))
        return 0;
    static const qxAnimation* const walk = [] {
        qxAnimation* animation = new qxAnimation();
        qxMemoryStream bytes(u"Walk.QXA",
                             SampleAnimationBytes(SampleBodyAnimationBones(), SampleBodyAnimation(0), false));
        animation->Load(bytes, u"Walk.QXA", true);
        return animation;
    }();
    skeleton.AddAnimation(walk);
    skeleton.PlayAnimation(walk, 0.0f, -1, 0.25f, 1.0f);
    skeleton.Update(0.1f);
    skeleton.Update(0.7f);
    qxVector3 point{1, 2, 3};
    skeleton.GetBonePosition(skeleton.FindBone(u"chest"), point);
    return 0;
}
