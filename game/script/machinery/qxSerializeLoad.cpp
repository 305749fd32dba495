// qxSerializeLoad: the object dump reader, with every count, length and depth checked.
#include "script/machinery/qxSerializeLoad.h"

#include "base/qxFileSystem.h"
#include "base/qxLog.h"
#include "base/qxStream.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxTypedObject.h"
#include "script/machinery/qxScriptClassFactory.h"
#include "script/machinery/qxScriptServices.h"

#include <bit>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <memory>

// Rebuilds object graphs from a byte stream by recursion: a reference leads to a new object, whose
// message handler calls back into the typed reads and into further references. Those reads all
// pass through ReadBytes, which tests the stop flag and the bytes left, so a fault deep in the
// graph makes the later reads return false and the recursion unwinds by itself. The index map,
// depth and flags are shared by the whole recursion and reset for each dump, so a reader handles
// one dump at a time. Factories must be registered beforehand and stay for later dumps.
qxSerializeLoad::qxSerializeLoad(qxEntityManager* manager, qxScriptServices* services)
    : m_manager(manager), m_services(services)
{
    RegisterMessageName(kMessageId, u"qxSerializeLoad");
}

void qxSerializeLoad::RegisterFactory(const qxScriptClassFactory* factory)
{
    // Only the pointer is stored, so a factory has to outlive the reads that use it.
    if (factory != nullptr)
        m_factories.try_emplace(factory->classId, factory);
}

bool qxSerializeLoad::ReadDump(const qxString& path, std::vector<int32_t>& roots, bool fullLoad)
{
    const std::unique_ptr<qxStream> stream = OpenFile(path);
    return ReadDump(*stream, roots, fullLoad);
}

bool qxSerializeLoad::ReadDump(qxStream& stream, std::vector<int32_t>& roots, bool fullLoad)
{
    // What the objects take grows with the bytes read, but memory can still run out: the file is then refused
    // like a damaged one, and the callers (the console, the load screen, the editor, the mission list) go on.
    try
    {
        return ReadWholeDump(stream, roots, fullLoad);
    }
    catch (const std::exception& error)
    {
        // Fail comes first because it asks the stream for the byte position. The pointer is
        // cleared by hand since the exception skipped the reset at the end of ReadWholeDump.
        Fail(error.what());
        m_stream = nullptr;
        return false;
    }
}

bool qxSerializeLoad::ReadWholeDump(qxStream& stream, std::vector<int32_t>& roots, bool fullLoad)
{
    m_stream = &stream;
    m_name = stream.GetName();
    m_fullLoad = fullLoad;
    // An index has meaning only inside its own file; entries left from an earlier dump would
    // resolve references to the wrong objects.
    m_objects.clear();
    m_version = 0;
    m_depth = 0;
    m_stopped = false;
    m_failed = false;
    m_refusedNumber = false;
    // Compared with the next handle after the read: a difference means handles were given out, and
    // the two values bound the range recorded in origins.
    const int32_t firstHandle = m_manager != nullptr ? m_manager->GetNextHandle() : 0;

    bool read = false;
    char magic[3] = {};
    // The size is tested first, so a stream under 10 bytes never reaches ReadBytes and is not
    // reported as damaged.
    if (stream.GetSize() < 10 || !ReadBytes(magic, 3) || magic[0] != 'Q' || magic[1] != 'X' || magic[2] != '2')
    {
        LogPrint("%s is not a serialisation dump", m_name);
    }
    else
    {
        // This field is read just to step past it. The three reads go unchecked here because a
        // failed one sets m_failed, which both branches below test.
        int32_t unused = 0;
        int32_t kind = 0;
        ReadInt(unused);
        ReadInt(kind);
        ReadInt(m_version);
        if (!m_failed && kind != kDumpKind)
        {
            LogPrint("%s is not a serialisation dump", m_name);
        }
        else if (!m_failed)
        {
            if (m_version > kCurrentVersion)
            {
                LogWarning("%s has data version %d, newer than %d: read as %d", m_name, m_version, kCurrentVersion,
                           kCurrentVersion);
                m_version = kCurrentVersion;
            }
            // A root takes at least the 4 bytes of its index, so with 20 bytes left a count above
            // 5 is refused before roots is resized.
            const int32_t count = ReadCount(4);
            if (count >= 0)
            {
                roots.assign(static_cast<size_t>(count), 0);
                for (int32_t& root : roots)
                    root = ReadObjectRef();
                // A read ended by EndAfterThisObject leaves m_failed clear and so counts as a
                // success, with 0 for the roots after it.
                read = !m_failed;
            }
        }
    }
    m_stream = nullptr;
    // Lines about what its objects do later name the file they came from.
    if (m_fullLoad && m_services != nullptr && m_manager != nullptr && m_manager->GetNextHandle() != firstHandle)
        m_services->origins.push_back({m_manager, firstHandle, m_manager->GetNextHandle(), m_name});
    return read;
}

int32_t qxSerializeLoad::ReadObjectRef()
{
    int32_t index = 0;
    if (!ReadInt(index))
        return 0;
    // The lookup must come before the class id is read: a repeated index has none behind it, and
    // reading one would swallow 4 bytes of the next field.
    if (const auto known = m_objects.find(index); known != m_objects.end())
    {
        // An object its own graph destroyed while loading is gone: the reference reads as null.
        return m_manager->FindObjectByHandle(known->second) != nullptr ? known->second : 0;
    }
    int32_t classId = 0;
    if (!ReadInt(classId) || classId == 0)
        return 0;
    return CreateObject(index, classId);
}

int32_t qxSerializeLoad::CreateObject(int32_t index, int32_t classId)
{
    const auto factory = m_factories.find(classId);
    if (factory == m_factories.end())
    {
        // Its fields cannot be skipped (the format holds no lengths): reading on would make objects of the
        // bytes that follow.
        LogWarning("Unknown ClassID while reading %s", m_name);
        // The flags are set here instead of through Fail, which would add a second line calling
        // the file damaged.
        m_stopped = true;
        m_failed = true;
        return 0;
    }
    // The depth counts the objects whose handlers are still running. A root enters at 0, so a
    // chain of 1000 objects is read and the next one is refused.
    if (m_depth >= kMaxDepth)
    {
        Fail("objects nested too deeply");
        return 0;
    }
    std::unique_ptr<qxMessageReceiver> object = factory->second->Create(m_services);
    if (object == nullptr || m_manager == nullptr)
    {
        Fail("an object could not be made");
        return 0;
    }
    const int32_t handle = m_manager->AllocateHandle();
    if (qxMessageReceiver* const holder = m_manager->FindObjectByHandle(handle))
    {
        // The file is sound: the scene kept an object under a handle its load gives out.
        qxString holderName = u"?";
        if (const auto* const typed = dynamic_cast<const qxTypedObject*>(holder))
            typed->GetClassName(holderName);
        LogPrint("qxSerializeLoad: %s cannot be read whole: handle %d is held by a %s the scene kept (at byte %d); "
                 "reading stopped",
                 m_name, handle, holderName, m_stream != nullptr ? m_stream->Tell() : 0);
        m_failed = true;
        m_stopped = true;
        return 0;
    }
    // The scene holds it now; it ends through Destroy like every registered object.
    qxMessageReceiver* const loaded = m_manager->Register(std::move(object), handle);
    if (loaded == nullptr)
    {
        Fail("an object could not be registered");
        return 0;
    }
    // Entered before the fields, so that references back to the object from its own graph find it.
    m_objects[index] = handle;
    ++m_depth;
    // The handler reads the object's fields from this same reader and may come back here through
    // ReadObjectRef, which is why the depth is raised around the call.
    loaded->Handle(kMessageId, this, static_cast<int32_t>(sizeof(*this)), 0);
    --m_depth;
    // The object may have been destroyed during its own load, so the pointer is only compared
    // until the scene confirms it. An object cut short by a fault still joins the scene.
    if (m_manager->FindObjectByHandle(handle) == loaded)
        m_manager->SendSceneAdd(loaded);
    return handle;
}

void qxSerializeLoad::Fail(const char* reason)
{
    // Only the first fault is logged, with the stream's position at that moment.
    if (!m_failed)
    {
        LogPrint("qxSerializeLoad: %s is damaged (%s at byte %d); reading stopped", m_name, reason,
                 m_stream != nullptr ? m_stream->Tell() : 0);
    }
    m_failed = true;
    m_stopped = true;
}

int64_t qxSerializeLoad::Remaining() const
{
    if (m_stream == nullptr)
        return 0;
    const int64_t left = static_cast<int64_t>(m_stream->GetSize()) - m_stream->Tell();
    return left > 0 ? left : 0;
}

bool qxSerializeLoad::ReadBytes(void* buffer, int32_t size)
{
    if (m_stopped || m_stream == nullptr)
        return false;
    // A size that does not fit is refused before the stream is touched: with 3 bytes left, a
    // 4-byte read consumes nothing and stops the dump.
    if (size < 0 || size > Remaining() || !m_stream->ReadFully(buffer, size))
    {
        Fail("the data ends inside a field");
        return false;
    }
    return true;
}

bool qxSerializeLoad::ReadInt(int32_t& value)
{
    uint8_t bytes[4];
    if (!ReadBytes(bytes, 4))
        return false;
    // Low byte first, whatever the machine's own order: E8 03 00 00 gives 1000. Widening to
    // unsigned keeps the top byte's shift out of the sign bit.
    value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                 static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

bool qxSerializeLoad::ReadFloats(float* values, int32_t count)
{
    // A bad number does not end the loop; the remaining floats must still be consumed to keep the
    // following fields aligned.
    bool finite = true;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t bits = 0;
        if (!ReadInt(bits))
            return false;
        values[i] = std::bit_cast<float>(bits);
        finite = finite && std::isfinite(values[i]);
    }
    if (!finite && !m_refusedNumber)
    {
        // The position is moved back to the start of the field: for a vector that ends at byte 112
        // the line says 100.
        LogPrint("qxSerializeLoad: %s holds a number that is not finite (at byte %d); such fields keep their "
                 "defaults",
                 m_name, m_stream->Tell() - 4 * count);
        m_refusedNumber = true;
    }
    return finite;
}

bool qxSerializeLoad::ReadParts(std::initializer_list<float*> parts)
{
    // The local buffer keeps a value whole: one bad component leaves the others unchanged too.
    float read[4];
    // ReadFloats returns false for a refused number and for a stopped read alike. Only the second
    // is a failure to the caller, so m_stopped decides.
    if (!ReadFloats(read, static_cast<int32_t>(parts.size())))
        return !m_stopped;
    const float* next = read;
    for (float* const part : parts)
        *part = *next++;
    return true;
}

bool qxSerializeLoad::ReadFloat(float& value)
{
    return ReadParts({&value});
}

bool qxSerializeLoad::ReadByte(uint8_t& value)
{
    return ReadBytes(&value, 1);
}

bool qxSerializeLoad::ReadVector3(qxVector3& value)
{
    return ReadParts({&value.x, &value.y, &value.z});
}

bool qxSerializeLoad::ReadQuaternion(qxQuaternion& value)
{
    return ReadParts({&value.x, &value.y, &value.z, &value.w});
}

bool qxSerializeLoad::ReadColor(qxColor& value)
{
    return ReadParts({&value.r, &value.g, &value.b, &value.a});
}

bool qxSerializeLoad::ReadString(qxString& value)
{
    const int32_t length = ReadCount(1);
    if (length < 0)
        return false;
    // ReadCount has already held the length to the bytes left, so a damaged length cannot ask for
    // a huge buffer.
    std::vector<char> bytes(static_cast<size_t>(length));
    if (!ReadBytes(bytes.data(), length))
        return false;
    value = WidenString(bytes.data(), length);
    return true;
}

int32_t qxSerializeLoad::ReadCount(int32_t minBytes)
{
    int32_t count = 0;
    if (!ReadInt(count))
        return -1;
    // The product is taken in 64 bits: 1073741824 elements of 4 bytes would wrap to 0 in 32 bits
    // and pass.
    if (count < 0 || static_cast<int64_t>(count) * minBytes > Remaining())
    {
        Fail("a count larger than the data");
        return -1;
    }
    return count;
}
