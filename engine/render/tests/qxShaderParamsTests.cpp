// Shader parameter blocks: interning, "[0]" stripping, chain lookups, local parameters, registry counts.
#include "render/qxShaderParams.h"

#include <gtest/gtest.h>

TEST(qxShaderParamsTest, NamesAreInternedWithIdsInOrderAndNeverReused)
{
    const int32_t first = RegisterShaderParamName(u"RegistryFirstName");
    const int32_t second = RegisterShaderParamName(u"RegistrySecondName");
    EXPECT_GE(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(RegisterShaderParamName(u"RegistryFirstName"), first);
    EXPECT_EQ(RegisterShaderParamName(u""), -1);
    EXPECT_TRUE(GetShaderParamName(-1).IsEmpty());
    EXPECT_EQ(GetShaderParamName(second), qxString(u"RegistrySecondName"));

    // Removing a parameter takes back only the block's reference: the name keeps its id.
    qxShaderParams block;
    const int32_t temporary = block.AddParam(u"RegistryTemporary", 0, false);
    block.RemoveParam(temporary);
    EXPECT_TRUE(block.GetParams().empty());
    EXPECT_EQ(GetShaderParamNameCount(temporary), 1);
    EXPECT_EQ(RegisterShaderParamName(u"RegistryTemporary"), temporary);
}

TEST(qxShaderParamsTest, TrailingIndexZeroIsTheSameNameOtherIndicesAreNot)
{
    qxShaderParams a;
    qxShaderParams b;
    const int32_t id = a.AddParam(u"Tex0[0]", 0, false);
    EXPECT_EQ(b.AddParam(u"Tex0", 0, false), id);
    EXPECT_EQ(a.GetParams()[0].name, qxString(u"Tex0"));
    EXPECT_NE(b.AddParam(u"Tex0[1]", 0, false), id);
}

TEST(qxShaderParamsTest, AddingTwiceKeepsOneRecordAndCountsEachAdd)
{
    qxShaderParams block;
    const int32_t id = block.AddParam(u"TwiceAdded", 0, false);
    EXPECT_EQ(block.AddParam(u"TwiceAdded", 0, false), id);
    EXPECT_EQ(block.GetParams().size(), 1u);
    // One for the name's creation, one per add.
    EXPECT_EQ(GetShaderParamNameCount(id), 3);
    const qxShaderParam& param = block.GetParams()[0];
    EXPECT_EQ(param.flags, static_cast<uint32_t>(qxParamCreated));
    EXPECT_EQ(param.owner, &block);
}

TEST(qxShaderParamsTest, SettersReachTheNearestNonLocalAncestor)
{
    qxShaderParams parent;
    qxShaderParams child;
    child.SetParent(&parent);
    const int32_t shared = parent.AddParam(u"SharedFloat", 0, false);
    const int32_t local = parent.AddParam(u"LocalFloat", 0, true);

    child.SetFloat(shared, 2.5f);
    const qxShaderParam* record = child.FindParamInChain(shared);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->owner, &parent);
    EXPECT_EQ(record->value.number, 2.5f);
    EXPECT_EQ(record->changeCount, 1);
    EXPECT_EQ(record->flags & qxParamTypeMask, static_cast<uint32_t>(qxParamFloat));

    child.SetFloat(local, 7.0f);
    const qxShaderParam* hidden = parent.FindParamInChain(local);
    EXPECT_EQ(hidden->changeCount, 0);
    EXPECT_EQ(qxShaderParams::FindSettableParam(local, &child), nullptr);
    // The block that holds it may set it, and the flag bits above the type are kept.
    parent.SetFloat(local, 7.0f);
    EXPECT_EQ(hidden->changeCount, 1);
    EXPECT_EQ(hidden->flags, qxParamCreated | qxParamLocal | qxParamFloat);
    EXPECT_EQ(child.FindParamInChain(-1), nullptr);
}

TEST(qxShaderParamsTest, DestroyingABlockDropsItsRegistryReferences)
{
    int32_t id = -1;
    {
        qxShaderParams block;
        id = block.AddParam(u"ShortLivedParam", 0, false);
        EXPECT_EQ(GetShaderParamNameCount(id), 2);
        qxShaderParams other;
        other.AddParam(u"ShortLivedParam", 0, false);
        EXPECT_EQ(GetShaderParamNameCount(id), 3);
    }
    // The creation count stays with the name until a removal takes the last reference.
    EXPECT_EQ(GetShaderParamNameCount(id), 1);
}
