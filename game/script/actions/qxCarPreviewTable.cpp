// qxCarPreviewTable: finding or making the chassis model of a car type in a paint job.
#include "script/actions/qxCarPreviewTable.h"

#include "base/qxMath.h"
#include "render/qxMeshInstance.h"
#include "vehicles/qxCarType.h"

#include <algorithm>

// Get keeps one entry per pair of type index and clamped paint, and returns its mesh instance as
// long as the model and suffix it was built from still match the type. Otherwise it builds the
// instance anew.
qxCarPreviewTable::qxCarPreviewTable(qxVideoDevice* video, qxShaderParams* parent) : m_video(video), m_parent(parent)
{
}

qxCarPreviewTable::~qxCarPreviewTable() = default;

int32_t qxCarPreviewTable::ClampPaint(const qxCarType& type, int32_t colour)
{
    // An empty list gives last = -1, raised to 0 to keep the range valid. With three paint jobs, 5
    // becomes 2 and -1 becomes 0.
    const auto last = static_cast<int32_t>(type.paintJobs.size()) - 1;
    return Clamp(colour, 0, std::max(last, 0));
}

qxMeshInstance* qxCarPreviewTable::Get(int32_t typeIndex, const qxCarType& type, int32_t colour)
{
    if (m_video == nullptr || type.chassisModels.empty() || type.paintJobs.empty())
        return nullptr;
    const int32_t paint = ClampPaint(type, colour);
    const qxString& model = type.chassisModels.front();
    const qxString& suffix = type.paintJobs[static_cast<size_t>(paint)].suffix;
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) {
        return entry.typeIndex == typeIndex && entry.paint == paint;
    });
    Entry* entry = found != m_entries.end() ? &*found : nullptr;
    if (entry != nullptr && entry->model == model && entry->suffix == suffix)
        return entry->instance.get();
    if (entry == nullptr)
    {
        // Growing the vector moves entries but not the heap-held instances, so pointers returned
        // earlier stay good.
        entry = &m_entries.emplace_back();
        entry->typeIndex = typeIndex;
        entry->paint = paint;
    }
    entry->model = model;
    entry->suffix = suffix;
    // For a stale entry this destroys the old instance, and pointers to it dangle.
    entry->instance = std::make_unique<qxMeshInstance>(m_video, model, suffix);
    entry->instance->SetParent(m_parent);
    return entry->instance.get();
}
