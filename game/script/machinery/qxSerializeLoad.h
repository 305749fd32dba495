// qxSerializeLoad: the reader of object dumps, the "QX2" files of kind 5 that store mission scripts as graphs
// of script objects.
//
// The file is a depth-first, pre-order walk from its roots. Every object is stored where it is first met:
// {int32 index, int32 class id, the object's own fields}; later references are {int32 index}; a null is
// {fresh int32 index, int32 0}. The reader knows no class: it makes each object through the factory of its
// class id, registers it with the entity manager and sends it qxSerializeLoad with the reader as the payload,
// and the object reads its own fields through the typed reads below. After the fields it sends qxSceneAdd, so
// an object joins the scene after everything it brought in.
//
// The format holds no length of any object, so one wrong byte misaligns everything after it. The reader
// therefore trusts nothing: every count and string length is checked against the bytes that remain, the
// nesting depth is capped, and at the first fault (a damaged field, a class it cannot make) it stops reading
// altogether, with one log line naming the file. Objects read before the fault stay registered; the
// references and fields not read keep 0 and their defaults.
//
// Dump strings are one byte per character, read as Windows-1252 like the program's other 8-bit texts (all 256
// byte values come back as the same byte when written again).
#pragma once

#include "base/qxColor.h"
#include "base/qxHash.h"
#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

class qxEntityManager;
class qxScriptClassFactory;
class qxStream;
struct qxScriptServices;

class qxSerializeLoad
{
  public:
    static constexpr int32_t kMessageId = HashName("qxSerializeLoad");
    // The file kind of object dumps in the "QX2" header.
    static constexpr int32_t kDumpKind = 5;
    // The newest data version; a newer file is read as this one, with a warning.
    static constexpr int32_t kCurrentVersion = 35;
    // Objects nested deeper than this (first appearances inside first appearances) stop the read before the
    // stack runs out; a linear chain of a thousand triggers still reads.
    static constexpr int32_t kMaxDepth = 1000;

    // Manager: where the objects are registered. services: handed to every object made.
    qxSerializeLoad(qxEntityManager* manager, qxScriptServices* services);

    qxSerializeLoad(const qxSerializeLoad&) = delete;
    qxSerializeLoad& operator=(const qxSerializeLoad&) = delete;

    // The first factory registered for a class id is kept.
    void RegisterFactory(const qxScriptClassFactory* factory);

    // Reads a whole file through the file sources. roots gets one entry per root (0 where none was read).
    // A missing file, one shorter than 10 bytes or one without the "QX2" magic reads nothing and says
    // nothing, leaving roots as it was. False when nothing was read or the read stopped at a fault (running
    // out of memory among them: no exception leaves the reader).
    bool ReadDump(const qxString& path, std::vector<int32_t>& roots, bool fullLoad);
    bool ReadDump(qxStream& stream, std::vector<int32_t>& roots, bool fullLoad);

    // Reads one object reference, making and loading the object at its first appearance; 0 for a null, an
    // object that could not be made, and anything once the read has stopped.
    int32_t ReadObjectRef();

    // The typed reads of the objects' fields. Each returns false, and leaves value as it was, once the read
    // has stopped or when the field does not fit in what remains (which stops the read). A float, vector,
    // quaternion or colour holding a number that is not finite is read past and refused: the value stays as it
    // was (the object's default) and the read goes on, with one log line naming the file at the first.
    bool ReadInt(int32_t& value);
    bool ReadFloat(float& value);
    bool ReadByte(uint8_t& value);
    bool ReadBytes(void* buffer, int32_t size);
    bool ReadVector3(qxVector3& value);
    bool ReadQuaternion(qxQuaternion& value);
    bool ReadColor(qxColor& value);
    bool ReadString(qxString& value);
    // A count of elements of at least minBytes bytes each: -1 (and the read stops) when it is negative or
    // more than the remaining bytes could hold.
    int32_t ReadCount(int32_t minBytes);

    // The file's data version (up to kCurrentVersion).
    int32_t GetVersion() const { return m_version; }
    // Clear when only the roots' own settings are wanted (the mission list): a start trigger then reads its
    // settings and not the objects behind it.
    bool IsFullLoad() const { return m_fullLoad; }
    qxEntityManager* GetEntityManager() const { return m_manager; }
    qxScriptServices* GetServices() const { return m_services; }
    const qxString& GetName() const { return m_name; }

    // The object being read left the rest of its data unread on purpose (a start trigger read for its
    // settings only): nothing after it lines up any more, so the read ends here without a fault.
    void EndAfterThisObject() { m_stopped = true; }
    // True once the read has stopped, at a fault or by EndAfterThisObject.
    bool HasStopped() const { return m_stopped; }
    // True once a fault stopped the read.
    bool HasFailed() const { return m_failed; }

  private:
    bool ReadWholeDump(qxStream& stream, std::vector<int32_t>& roots, bool fullLoad);
    // Stops the read with one log line naming the file.
    void Fail(const char* reason);
    // Bytes between the stream's position and its end.
    int64_t Remaining() const;
    int32_t CreateObject(int32_t index, int32_t classId);
    // Reads count floats into values: false when one of them is not finite (said once per file) or the read
    // stopped.
    bool ReadFloats(float* values, int32_t count);
    // Up to four floats read together into the parts, which are left as they were when one is not finite.
    bool ReadParts(std::initializer_list<float*> parts);

    qxEntityManager* const m_manager;
    qxScriptServices* const m_services;
    std::map<int32_t, const qxScriptClassFactory*> m_factories;
    // Dump index -> handle of the objects read so far from this file; nulls are never entered.
    std::map<int32_t, int32_t> m_objects;
    qxStream* m_stream = nullptr;
    qxString m_name;
    int32_t m_version = 0;
    int32_t m_depth = 0;
    bool m_fullLoad = true;
    bool m_stopped = false;
    bool m_failed = false;
    bool m_refusedNumber = false;
};
