// qxCarPreviewTable: the chassis models the mission editor draws for the car actions, one per car type and paint
// job, shared by every action that shows the same car.
//
// The game world owns the one table and nothing is made until the editor first draws a car action, so the game
// without the editor never loads these models. They hold the video device's buffers and take the world's shader
// parameters as their parent: they go with the world, which the device outlives.
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxCarType;
class qxMeshInstance;
class qxShaderParams;
class qxVideoDevice;

class qxCarPreviewTable
{
  public:
    // Models on the device, with the parent's parameters (the world's) behind their own. A null device makes
    // none.
    qxCarPreviewTable(qxVideoDevice* video, qxShaderParams* parent);
    ~qxCarPreviewTable();
    qxCarPreviewTable(const qxCarPreviewTable&) = delete;
    qxCarPreviewTable& operator=(const qxCarPreviewTable&) = delete;

    // The paint job a colour shows on the type, as a car of it would wear it: the first below 0, the last past
    // the last.
    static int32_t ClampPaint(const qxCarType& type, int32_t colour);

    // The type's first chassis model (the undamaged body) in the paint job the colour clamps to; typeIndex is
    // the type's place in the car-type table. Made on first use and kept. Null without a device, and for a type
    // with no chassis model or no paint job (one whose models were not loaded).
    qxMeshInstance* Get(int32_t typeIndex, const qxCarType& type, int32_t colour);

    // Models made so far.
    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }

  private:
    struct Entry
    {
        int32_t typeIndex = 0;
        int32_t paint = 0;
        // What the model was made of: a table loaded afresh (tests make several) may put another type at the
        // same index, whose model must not be shown for it.
        qxString model;
        qxString suffix;
        std::unique_ptr<qxMeshInstance> instance;
    };

    qxVideoDevice* m_video = nullptr;
    qxShaderParams* m_parent = nullptr;
    std::vector<Entry> m_entries;
};
