// qxFileWriter: writes a file on disk, created from empty. Existing folders on the way are found without
// regard to letter case, as readers find them.
#pragma once

#include "base/qxWriter.h"

#include <cstdio>

class qxFileWriter : public qxWriter
{
  public:
    // A file that cannot be created gives one log line; the writes then do nothing.
    explicit qxFileWriter(const qxString& name);
    ~qxFileWriter() override;

    int32_t Tell() override;
    void Seek(int32_t position) override;
    void Write(const void* data, int32_t size) override;
    void Flush() override;

    bool IsOpen() const { return m_file != nullptr; }

  private:
    std::FILE* m_file = nullptr;
};
