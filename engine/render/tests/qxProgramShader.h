// A shader instance for tests and benchmarks of the device: every pass has the same number of fragments,
// each drawn with one GL program.
#pragma once

#include "render/qxGLVideo.h"
#include "render/qxShader.h"

class qxProgramShader : public qxShader
{
  public:
    qxProgramShader(qxGLVideo* device, uint32_t program, int32_t fragments = 1)
        : m_device(device), m_program(program), m_fragments(fragments)
    {
    }
    int32_t FindStyleIndexById(uint32_t) override { return 0; }
    bool BeginPass(int32_t, int32_t) override { return true; }
    int32_t GetFragmentCount(int32_t, int32_t) override { return m_fragments; }
    bool ApplyFragment(int32_t, int32_t, int32_t) override
    {
        m_device->SetProgram(m_program);
        return true;
    }

  private:
    qxGLVideo* m_device;
    uint32_t m_program;
    int32_t m_fragments;
};
