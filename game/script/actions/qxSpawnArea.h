// qxSpawnArea: one zone of a spawner, rebuilt on every use: a ring around a point where new pedestrians or cars
// may appear, and the views that keep them. The walk- and road-graph searches read its first fields as a
// qxSpawnView, so the record begins with one: `centre` is the area's position, `useFrustum` says whether the
// area carries a view, and `frustum` is the widened view that spawning and keeping test against.
#pragma once

#include "base/qxVector3.h"
#include "render/qxFrustum.h"
#include "world/qxNavigationGraph.h"

#include <cstdint>

class qxCamera;

struct qxSpawnArea : qxSpawnView
{
    // The camera's own frustum, unwidened.
    qxFrustum view;

    bool HasView() const { return useFrustum != 0; }
    const qxFrustum& WideView() const { return frustum; }
    // Inside the ring (height ignored) and, with a view, inside the widened view.
    bool Accepts(const qxVector3& point) const { return IsInSpawnArea(point, *this); }
};

// An area around the camera: its position and frustum, and the frustum of a copy whose field of view is
// multiplied by the widening (the copy is updated; the camera is left as it is).
qxSpawnArea CameraSpawnArea(const qxCamera& camera, float widening, float outerRadius, float innerRadius);
// An area without a view around the point.
qxSpawnArea PointSpawnArea(const qxVector3& position, float outerRadius, float innerRadius);
