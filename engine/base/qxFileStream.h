// qxFileStream: a stream over a file on disk, opened by an engine path resolved without regard to letter case.
#pragma once

#include "base/qxStream.h"

#include <cstdio>

class qxFileStream : public qxStream
{
  public:
    // The size is measured once at opening; a file that does not open (or is a folder, or is too large for
    // the 32-bit sizes of the file formats) leaves the stream with size -1 and no file.
    explicit qxFileStream(const qxString& name);
    ~qxFileStream() override;

    void Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override;
    int32_t Read(void* buffer, int32_t count) override;

    bool IsOpen() const { return m_file != nullptr; }

  private:
    std::FILE* m_file = nullptr;
};
