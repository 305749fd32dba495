// qxVolumeGroup: a node of the volume tree (effects, music, menu sounds...). Changing a group's volume is
// felt at once by every sound below it.
#pragma once

#include "audio/qxVolumeNode.h"

#include <vector>

class qxVolumeGroup : public qxVolumeNode
{
  public:
    qxVolumeGroup() = default;
    ~qxVolumeGroup() override;

    // Stored as given (no clamping); every child then recomputes its effective volume.
    void SetVolume(float volume) override;
    // The effective volume: the parent's effective volume times the own volume.
    float GetVolume() override;

    // The group does not own its children.
    void AddChild(qxVolumeNode* node);
    // The child recomputes its volume one last time with this group, then has no parent: it keeps that
    // volume until its own volume is set again.
    void RemoveChild(qxVolumeNode* node);

    const std::vector<qxVolumeNode*>& Children() const { return m_children; }

  private:
    friend class qxVolumeNode;
    // For a child already half destroyed: drop it without calling into it.
    void ForgetChild(qxVolumeNode* node);

    std::vector<qxVolumeNode*> m_children;
};

// The game's volume groups, all at 1.0 with no parent at start; the front end hangs the section-menu
// widget sounds below the menu sounds. Each audio device keeps one set (qxAudioDevice::Volumes).
struct qxVolumeGroups
{
    qxVolumeGroup effects;
    qxVolumeGroup music;
    qxVolumeGroup menu;
    qxVolumeGroup menuWidgets;
    qxVolumeGroup engine;
};
