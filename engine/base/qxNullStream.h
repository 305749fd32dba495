// qxNullStream: what opening a name that no file source has gives, so readers never meet a null stream.
#pragma once

#include "base/qxStream.h"

class qxNullStream : public qxStream
{
  public:
    // Size -1: the readers' sign that the file does not exist.
    explicit qxNullStream(const qxString& name) : qxStream(name, -1) {}

    void Seek(int32_t, int32_t) override {}
    int32_t Tell() override { return 0; }
    // Zero-fills the whole buffer and reports that nothing was read.
    int32_t Read(void* buffer, int32_t count) override;
};
