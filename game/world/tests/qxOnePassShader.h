// A test material drawn in one pass only, so that a test can send every pass and count the draws of one.
#pragma once

#include "render/qxShader.h"

#include <cstdint>

class qxOnePassShader : public qxShader
{
  public:
    static constexpr int32_t kPass = 4;
    int32_t FindStyleIndexById(uint32_t) override { return -2; }
    bool BeginPass(int32_t, int32_t) override { return true; }
    int32_t GetFragmentCount(int32_t, int32_t) override { return 1; }
    bool ApplyFragment(int32_t, int32_t, int32_t) override { return true; }
    uint32_t GetPassMask(uint32_t) const override { return 1u << kPass; }
};
