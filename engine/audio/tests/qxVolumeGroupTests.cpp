// The volume tree: effective volumes through groups, removal, silencing parents, unclamped group volumes.
#include "audio/qxVolumeGroup.h"

#include <gtest/gtest.h>

namespace
{
// A leaf that remembers the effective volume it was last told, as a sound instance pushes it to its voice.
class Leaf : public qxVolumeNode
{
  public:
    ~Leaf() override { DetachFromParent(); }
    void SetVolume(float volume) override
    {
        m_ownVolume = volume;
        effective = m_parent != nullptr ? volume * m_parent->GetVolume() : volume;
    }
    float GetVolume() override { return m_ownVolume; }
    float effective = -1.0f;
};

TEST(qxVolumeGroup, EffectiveVolumeFollowsEveryGroupAbove)
{
    qxVolumeGroup effects;
    Leaf sound;
    sound.SetVolume(0.5f);
    effects.SetVolume(0.8f);
    effects.AddChild(&sound);
    EXPECT_FLOAT_EQ(sound.effective, 0.4f);
    effects.SetVolume(0.25f);
    EXPECT_FLOAT_EQ(sound.effective, 0.125f);
    EXPECT_FLOAT_EQ(sound.GetVolume(), 0.5f);

    // A parent at 0 silences everything below; the group's own volume comes back when it is raised.
    qxVolumeGroup master;
    master.AddChild(&effects);
    master.SetVolume(0.0f);
    EXPECT_FLOAT_EQ(sound.effective, 0.0f);
    master.SetVolume(1.0f);
    EXPECT_FLOAT_EQ(sound.effective, 0.125f);

    // Stored without clamping.
    effects.SetVolume(2.0f);
    EXPECT_FLOAT_EQ(effects.GetVolume(), 2.0f);
    EXPECT_FLOAT_EQ(sound.effective, 1.0f);
}

TEST(qxVolumeGroup, RemovedChildKeepsItsLastVolumeUntilSetAgain)
{
    qxVolumeGroup group;
    group.SetVolume(0.5f);
    Leaf sound;
    group.AddChild(&sound);
    EXPECT_FLOAT_EQ(sound.effective, 0.5f);
    group.RemoveChild(&sound);
    EXPECT_EQ(sound.Parent(), nullptr);
    EXPECT_TRUE(group.Children().empty());
    EXPECT_FLOAT_EQ(sound.effective, 0.5f);
    group.SetVolume(0.1f);
    EXPECT_FLOAT_EQ(sound.effective, 0.5f);
    sound.SetVolume(1.0f);
    EXPECT_FLOAT_EQ(sound.effective, 1.0f);
}

TEST(qxVolumeGroup, DestructionDetachesBothWays)
{
    qxVolumeGroup parent;
    Leaf survivor;
    {
        qxVolumeGroup middle;
        parent.AddChild(&middle);
        middle.AddChild(&survivor);
        {
            Leaf gone;
            middle.AddChild(&gone);
            // Deleted through the base, as the device deletes sound instances.
            qxVolumeNode* const asNode = new Leaf();
            middle.AddChild(asNode);
            delete asNode;
        }
        EXPECT_EQ(middle.Children().size(), 1u);
    }
    EXPECT_TRUE(parent.Children().empty());
    EXPECT_EQ(survivor.Parent(), nullptr);
}
} // namespace
