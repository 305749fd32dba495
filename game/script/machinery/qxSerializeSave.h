// qxSerializeSave: the writer of object dumps (see qxSerializeLoad for the format). It writes the header and
// the object references; each object writes its own fields when it is sent qxSerializeSave with the writer as
// the payload. Every class writes the form of the newest data version.
#pragma once

#include "base/qxColor.h"
#include "base/qxHash.h"
#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"

#include <cstdint>
#include <map>
#include <vector>

class qxEntityManager;
class qxWriter;

class qxSerializeSave
{
  public:
    static constexpr int32_t kMessageId = HashName("qxSerializeSave");

    // Manager: where the handles to write are looked up. version: what the header says (the editor writes
    // the newest, 35).
    explicit qxSerializeSave(qxEntityManager* manager, int32_t version = 35);

    qxSerializeSave(const qxSerializeSave&) = delete;
    qxSerializeSave& operator=(const qxSerializeSave&) = delete;

    // Writes a file holding the graphs of the roots, in order. False, with nothing written, when the file cannot
    // be created (a log line from the file writer) or the graphs cannot be written whole.
    bool WriteDump(const qxString& path, const std::vector<int32_t>& roots);
    bool WriteDumpOfObject(const qxString& path, int32_t root);
    // False, with one log line, when an object lies deeper in the walk than the reader takes
    // (qxSerializeLoad::kMaxDepth): what was written then leaves objects out and must not be kept.
    bool WriteDump(qxWriter& out, const std::vector<int32_t>& roots);

    // One object reference: an index seen before, or a fresh index and the object's class id and fields
    // (class id 0 for handle 0 or a handle the manager does not know).
    void WriteObjectRef(int32_t handle);
    // The count, then one byte per character: Windows-1252 where it holds the character, else its low byte.
    void WriteString(const qxString& text);
    void WriteInt(int32_t value);
    void WriteFloat(float value);
    void WriteByte(uint8_t value);
    void WriteBytes(const void* data, int32_t size);
    void WriteVector3(const qxVector3& value);
    void WriteQuaternion(const qxQuaternion& value);
    void WriteColor(const qxColor& value);

    int32_t GetVersion() const { return m_version; }
    qxEntityManager* GetEntityManager() const { return m_manager; }

  private:
    qxEntityManager* const m_manager;
    const int32_t m_version;
    qxWriter* m_out = nullptr;
    // Handle -> index of the objects written so far.
    std::map<int32_t, int32_t> m_indices;
    int32_t m_nextIndex = 0;
    int32_t m_depth = 0;
    bool m_tooDeep = false;
};
