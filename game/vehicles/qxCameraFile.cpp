// Camera files and the default view.
#include "vehicles/qxCameraFile.h"

#include "base/qxFileSystem.h"
#include "base/qxFileWriter.h"
#include "base/qxLog.h"
#include "base/qxStream.h"
#include "base/qxWriter.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

namespace
{

// Turns camera views into fixed 53-byte records and back, field by field, with a built-in view to
// fall back on. Loading opens the named file, lets the reader check size, tag and numbers, and
// takes the default view on any refusal; saving sends the same fields in the same order through a
// file writer. Nothing in the record describes its layout, so reader, writer and kCameraFileSize
// have to change together.
constexpr float kDefaultFieldOfView = 75.0f * std::numbers::pi_v<float> / 180.0f;

qxVector3 ReadVector3(qxStream& in)
{
    qxVector3 v;
    v.x = in.ReadFloat();
    v.y = in.ReadFloat();
    v.z = in.ReadFloat();
    return v;
}

void WriteVector3(qxWriter& out, const qxVector3& v)
{
    out.WriteFloat(v.x);
    out.WriteFloat(v.y);
    out.WriteFloat(v.z);
}

bool AllFinite(std::initializer_list<float> values)
{
    for (const float value : values)
    {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

} // namespace

qxCamMode DefaultCameraView()
{
    qxCamMode view;
    view.fieldOfView = kDefaultFieldOfView;
    view.viewCar = 1;
    view.attached = 0;
    view.collide = 1;
    return view;
}

bool ReadCameraFile(qxStream& in, qxCamMode& view)
{
    // A shorter file would be read past its end; a longer one is not a camera file of this layout.
    if (in.GetSize() != kCameraFileSize)
        return false;
    char magic[3] = {};
    if (!in.ReadFully(magic, 3) || std::memcmp(magic, "QX2", 3) != 0)
        return false;
    // The version decides nothing, but its 4 bytes must be consumed or every later field would be
    // read 4 bytes too early.
    in.ReadInt();
    qxCamMode read;
    read.eyeOffset = ReadVector3(in);
    read.rotation.x = in.ReadFloat();
    read.rotation.y = in.ReadFloat();
    read.rotation.z = in.ReadFloat();
    read.rotation.w = in.ReadFloat();
    read.lookOffset = ReadVector3(in);
    read.fieldOfView = in.ReadFloat();
    read.viewCar = in.ReadByte();
    read.attached = in.ReadByte();
    read.collide = 1;
    // Offsets and the angle go straight into the camera's pose and the sound listener's.
    const qxVector3& e = read.eyeOffset;
    const qxVector3& l = read.lookOffset;
    const qxQuaternion& r = read.rotation;
    if (in.Failed() || !AllFinite({e.x, e.y, e.z, r.x, r.y, r.z, r.w, l.x, l.y, l.z, read.fieldOfView}))
        return false;
    // The caller's view is assigned only here, after the last check, so a refusal halfway leaves
    // it as it was.
    view = read;
    return true;
}

// Writes 3 + 4 + 12 + 16 + 12 + 4 + 1 + 1 = 53 bytes, the exact size that ReadCameraFile demands.
void WriteCameraFile(qxWriter& out, const qxCamMode& view)
{
    out.Write("QX2", 3);
    out.WriteInt(kCameraFileVersion);
    WriteVector3(out, view.eyeOffset);
    out.WriteFloat(view.rotation.x);
    out.WriteFloat(view.rotation.y);
    out.WriteFloat(view.rotation.z);
    out.WriteFloat(view.rotation.w);
    WriteVector3(out, view.lookOffset);
    out.WriteFloat(view.fieldOfView);
    out.WriteByte(view.viewCar);
    out.WriteByte(view.attached);
}

qxCamMode LoadCameraFile(const qxString& name, bool report)
{
    const std::unique_ptr<qxStream> in = OpenFile(name);
    qxCamMode view;
    if (ReadCameraFile(*in, view))
        return view;
    if (report)
        LogPrint("%s is missing!", name);
    return DefaultCameraView();
}

bool SaveCameraFile(const qxString& name, const qxCamMode& view)
{
    qxFileWriter out(name);
    WriteCameraFile(out, view);
    // Tells only whether the file was opened.
    return out.IsOpen();
}
