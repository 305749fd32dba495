// Feeds any bytes to the .QXA reader, then plays what it accepts on the sample body's skeleton in each kind
// of layer, so that clocks, fades and sampling meet whatever durations the file holds.
#include "base/qxMemoryStream.h"
#include "render/qxAnimation.h"
#include "render/qxSkeleton.h"
#include "tools/SampleModels.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    qxMemoryStream stream(u"Fuzz.QXA", data, static_cast<int32_t>(size));
    qxAnimation animation;
    if (!animation.Load(stream, u"Fuzz.QXA", true))
        return 0;
    qxMemoryStream bones(u"Body.QXSK", SampleSkeletonBytes(SampleBodyBones(), 4));
    qxSkeleton skeleton;
    skeleton.Load(bones);
    skeleton.AddAnimation(&animation);
    skeleton.PlayAnimation(&animation, 0.0f, -1, 0.0f, 1.0f);
    skeleton.PlayAnimation(&animation, 0.3f, 2, 0.25f, 2.0f);
    skeleton.PlayAnimationFaded(&animation, 0.25f, 0.5f, 1.0f);
    for (int32_t i = 0; i < 8; ++i)
        skeleton.Update(0.35f);
    skeleton.TakeRootMotion();
    skeleton.PlayAnimationSet({{&animation, 0.5f, 0.5f}, {&animation, 100.0f, 1.0f}});
    skeleton.Update(0.1f);
    return 0;
}
