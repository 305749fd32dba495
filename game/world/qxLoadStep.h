// qxLoadStep: one step of loading the world: it does part of its work per call (one call per frame) and
// returns its progress 0..1; exactly 1.0 means done. The cursor is where it stopped, kept between calls.
#pragma once

#include <cstdint>
#include <functional>

class qxWorld;

using qxLoadStep = std::function<float(qxWorld& world, int32_t& cursor)>;
