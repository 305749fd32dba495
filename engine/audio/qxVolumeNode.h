// qxVolumeNode: anything with a loudness that hangs in a volume group (groups themselves and sound
// instances). Its effective loudness is its own volume times that of every group above it.
#pragma once

class qxVolumeGroup;

class qxVolumeNode
{
  public:
    qxVolumeNode() = default;
    // Virtual: sound instances are deleted through this base. Detaches the node from its group.
    virtual ~qxVolumeNode();

    qxVolumeNode(const qxVolumeNode&) = delete;
    qxVolumeNode& operator=(const qxVolumeNode&) = delete;

    virtual void SetVolume(float volume) = 0;
    virtual float GetVolume() = 0;

    qxVolumeGroup* Parent() const { return m_parent; }
    float OwnVolume() const { return m_ownVolume; }

  protected:
    // Leaves the group now, while the derived object is still whole (its set-volume still works).
    void DetachFromParent();

    qxVolumeGroup* m_parent = nullptr;
    float m_ownVolume = 1.0f;

    friend class qxVolumeGroup;
};
