// qxGLVideo: GPU resources: textures and render surfaces in their GL formats, vertex and index buffers, vertex
// declarations, depth-stencil surfaces, what the device forgets when one goes, occlusion queries, and the format
// checks the material system asks for.
#include "render/qxGLVideo.h"

#include "base/qxLog.h"
#include "core/qxOcclusionQuery.h"
#include "render/qxGLDepthStencil.h"
#include "render/qxGLIndexBuffer.h"
#include "render/qxGLTexture.h"
#include "render/qxGLVertexBuffer.h"
#include "render/qxGLVertexDeclaration.h"
#include "render/qxTextureFormats.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <memory>

namespace
{

// Creates the device's GL resources and clears the device's references to them when they go.
// Creation turns an engine format into a Direct3D one, lets the Choose methods settle on one that
// CheckFormat accepts, and looks up its GL equivalent in kGLFormats. New objects are entered in
// the device's lists, and the Forget methods take them out again, together with bindings, cached
// framebuffers and layout state that refer to them. Occlusion queries move between a list in use
// and an idle one, and polling collects their results. Creation needs a current context, so the
// Create methods for textures, surfaces and buffers return null when MakeCurrent fails.
struct GLFormat
{
    int32_t d3d;
    GLenum internal;
    // This and the type are 0 for compressed formats, whose uploads take just the internal format
    // and a byte count.
    GLenum format;
    GLenum type;
    // What a shader reads as red, green, blue and alpha: a stored channel or a constant. It
    // affects sampling, not what is written to the texture.
    std::array<GLint, 4> swizzle;
};

constexpr std::array<GLint, 4> kIdentity{GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};

// GL_BGRA with the reversed packed type matches a 32-bit ARGB word: 0xFF804020 is alpha 255, red
// 128, green 64, blue 32. Single-channel formats are stored in red and rebuilt by the swizzle, so
// A8 reads as 0, 0, 0, red and L8 as red three times with alpha one. X8R8G8B8 reads alpha as one
// whatever its unused byte holds.
const std::array<GLFormat, 18> kGLFormats{{
    {qxD3DA8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, kIdentity},
    {qxD3DX8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
    {qxD3DR8G8B8, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, kIdentity},
    {qxD3DR5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, kIdentity},
    {qxD3DA4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, kIdentity},
    {qxD3DA8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}},
    {qxD3DL8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}},
    {qxD3DL16, GL_R16, GL_RED, GL_UNSIGNED_SHORT, {GL_RED, GL_RED, GL_RED, GL_ONE}},
    {qxD3DDXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, kIdentity},
    {qxD3DDXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, kIdentity},
    {qxD3DDXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, kIdentity},
    {qxD3DR16F, GL_R16F, GL_RED, GL_HALF_FLOAT, kIdentity},
    {qxD3DR32F, GL_R32F, GL_RED, GL_FLOAT, kIdentity},
    {qxD3DA16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, kIdentity},
    {qxD3DA32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, kIdentity},
    {qxD3DD16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, kIdentity},
    {qxD3DD24S8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, kIdentity},
    {qxD3DD32, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, kIdentity},
}};

// Null means GL has no equivalent listed; callers then leave the GL name at 0 or report the format
// as unsupported.
const GLFormat* FindGLFormat(int32_t d3dFormat)
{
    for (const GLFormat& format : kGLFormats)
    {
        if (format.d3d == d3dFormat)
            return &format;
    }
    return nullptr;
}

// Usage and pool of a vertex or index buffer: video memory is managed unless the buffer is rewritten every
// frame; buffers in system memory are the ones software vertex processing reads.
std::pair<int32_t, int32_t> BufferPlacement(bool dynamic, bool videoMemory)
{
    const int32_t usage = qxUsageWriteOnly | (dynamic ? qxUsageDynamic : 0);
    // System memory decides the pool even for a dynamic buffer, which still keeps its dynamic
    // usage flag.
    if (!videoMemory)
        return {usage | qxUsageSoftwareProcessing, qxPoolSystemMemory};
    // A dynamic buffer in video memory gets the default pool, a static one the managed pool.
    return {usage, dynamic ? qxPoolDefault : qxPoolManaged};
}

} // namespace

// Returns null for an unsupported kind, a missing context or, except for volumes, a format with no
// usable substitute. Later failures still return a handle, whose resource has GL name 0, so a
// non-null result does not prove that a GL texture exists.
qxTexture* qxGLVideo::CreateTexture(const qxTextureDesc& desc)
{
    if (desc.kind != qxTexture2D && desc.kind != qxTextureCube && desc.kind != qxTextureVolume)
        return nullptr;
    if (!MakeCurrent())
        return nullptr;
    int32_t usage = 0;
    if (desc.dynamic)
        usage |= qxUsageDynamic;
    if (desc.renderTarget)
        usage |= qxUsageRenderTarget;
    if (desc.generateMipmaps)
        usage |= qxUsageAutoGenMipmap;
    const int32_t resourceType = desc.kind == qxTextureCube     ? qxResourceCubeTexture
                                 : desc.kind == qxTextureVolume ? qxResourceVolumeTexture
                                                                : qxResourceTexture;
    // The format may differ from the one asked for, so the code below works with this result and
    // not with desc.format.
    const int32_t format = ChooseTextureFormat(ToD3DFormat(desc.format), usage, resourceType);
    // A volume goes on with an unknown format: the table lookup finds nothing, the failure is
    // logged and the caller still gets a handle.
    if (format == qxD3DUnknown && desc.kind != qxTextureVolume)
        return nullptr;

    auto* const resource = new qxGLTextureResource();
    resource->device = this;
    resource->kind = desc.kind;
    resource->d3dFormat = format;
    resource->usage = usage;
    resource->pool = desc.dynamic || desc.renderTarget ? qxPoolDefault : qxPoolManaged;
    resource->imageWidth = desc.imageWidth;
    // Cube faces are square, so the height in the description is ignored.
    resource->imageHeight = desc.kind == qxTextureCube ? desc.imageWidth : desc.imageHeight;
    // A 2D texture is allocated at its surface size, which can differ from the image size kept
    // beside it.
    resource->width = desc.kind == qxTexture2D ? desc.surfaceWidth : desc.imageWidth;
    resource->height = desc.kind == qxTexture2D ? desc.surfaceHeight : resource->imageHeight;
    // For a volume the surface width field carries the number of slices, with at least one.
    resource->depth = desc.kind == qxTextureVolume ? std::max(1, desc.surfaceWidth) : 1;
    // No level count asks for the whole chain, down to 1 x 1.
    int32_t chain = 1;
    // Counts levels until the largest side shifts down to zero: 256 x 64 gives 9, for 256, 128 and
    // so on down to 1. A request for more levels than that is cut to the chain.
    while ((std::max({resource->width, resource->height, resource->depth}) >> chain) > 0)
        ++chain;
    resource->levels = desc.levels > 0 ? std::min(desc.levels, chain) : chain;
    resource->target = desc.kind == qxTextureCube     ? GL_TEXTURE_CUBE_MAP
                       : desc.kind == qxTextureVolume ? GL_TEXTURE_3D
                                                      : GL_TEXTURE_2D;
    const GLFormat* const gl = FindGLFormat(format);
    const char* failure = desc.kind == qxTextureCube     ? "GLVideo: Failed creating cube texture"
                          : desc.kind == qxTextureVolume ? "GLVideo: Failed creating volume texture"
                                                         : "GLVideo: Failed creating texture";
    const char* success = desc.kind == qxTextureCube     ? "GLVideo: Cube texture created"
                          : desc.kind == qxTextureVolume ? "GLVideo: Volume texture created"
                                                         : "GLVideo: Texture created";
    const bool sizeOk = resource->width > 0 && resource->height > 0 && resource->width <= 16384 &&
                        resource->height <= 16384 && resource->depth <= 2048;
    if (gl != nullptr && sizeOk)
    {
        // Errors left by earlier calls are drained first, so the check after the uploads reports
        // on this texture alone.
        while (glGetError() != GL_NO_ERROR)
        {
        }
        glGenTextures(1, &resource->name);
        glBindTexture(resource->target, resource->name);
        // GL expects a chain down to 1 x 1 unless told otherwise; without this limit a texture
        // with fewer levels would be incomplete under mipmapped filtering.
        glTexParameteri(resource->target, GL_TEXTURE_MAX_LEVEL, resource->levels - 1);
        glTexParameteriv(resource->target, GL_TEXTURE_SWIZZLE_RGBA, gl->swizzle.data());
        const bool block = IsBlockFormat(format);
        for (int32_t level = 0; level < resource->levels; ++level)
        {
            // Each side halves per level but stops at 1: level 3 of a 16 x 4 texture is 2 x 1.
            const GLsizei w = std::max(1, resource->width >> level);
            const GLsizei h = std::max(1, resource->height >> level);
            const GLsizei d = std::max(1, resource->depth >> level);
            // Blocks cover 4 x 4 pixels and partial ones count whole: 10 x 6 takes 3 x 2 blocks,
            // 48 bytes in DXT1 and 96 in the others. A 1 x 1 level still needs a full block.
            const GLsizei blockBytes = ((w + 3) / 4) * ((h + 3) / 4) * (format == qxD3DDXT1 ? 8 : 16);
            if (desc.kind == qxTextureVolume)
                glTexImage3D(GL_TEXTURE_3D, level, static_cast<GLint>(gl->internal), w, h, d, 0,
                             block ? GL_RGBA : gl->format, block ? GL_UNSIGNED_BYTE : gl->type, nullptr);
            // Runs six times for a cube, once for a 2D texture and not at all for a volume, whose
            // slices were allocated together above.
            for (int32_t face = 0; face < (desc.kind == qxTextureCube ? 6 : 1) && desc.kind != qxTextureVolume; ++face)
            {
                const GLenum target = desc.kind == qxTextureCube
                                          ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face)
                                          : GL_TEXTURE_2D;
                if (block)
                {
                    // Zeroed blocks give compressed levels defined contents. Uncompressed levels
                    // are passed null, so their contents are undefined until something is written.
                    std::vector<uint8_t> zeros(static_cast<size_t>(blockBytes));
                    glCompressedTexImage2D(target, level, gl->internal, w, h, 0, blockBytes, zeros.data());
                }
                else
                {
                    glTexImage2D(target, level, static_cast<GLint>(gl->internal), w, h, 0, gl->format, gl->type,
                                 nullptr);
                }
            }
        }
        glBindTexture(resource->target, 0);
        // The binds above went straight to GL on whichever unit was active, so the device must not
        // rely on what it remembers of the units.
        InvalidateTextureUnits();
        if (glGetError() != GL_NO_ERROR)
        {
            // One failed level discards the whole texture, and name 0 then marks the resource as
            // having none.
            glDeleteTextures(1, &resource->name);
            resource->name = 0;
        }
    }
    if (resource->name == 0)
        LogWarning(failure);
    else
        LogInfo(success);
    // Listed even without a GL texture, so ForgetResource must cope with name 0.
    m_textures.push_back(resource);
    resource->references = 1;
    auto* const handle = new qxGLTexture(desc.kind, resource);
    // Each face or slice gets a handle of its own on the same resource. The resource owns these
    // parts, so they must not be used after it is gone.
    if (desc.kind == qxTextureCube)
        for (int32_t face = 0; face < 6; ++face)
            resource->parts.push_back(std::make_unique<qxGLTexture>(qxTextureCubeFace, resource, face));
    if (desc.kind == qxTextureVolume)
        for (int32_t slice = 0; slice < resource->depth; ++slice)
            resource->parts.push_back(std::make_unique<qxGLTexture>(qxTextureVolumeSlice, resource, slice));
    return handle;
}

// Makes a single-level colour texture to render into. Unlike CreateTexture it tries no substitute
// formats: an unlisted, compressed or depth format, or a side outside 1 to 16384, logs a warning
// and yields a handle with GL name 0.
qxTexture* qxGLVideo::CreateRenderSurface(const qxTextureDesc& desc)
{
    if (!MakeCurrent())
        return nullptr;
    const int32_t format = ToD3DFormat(desc.format);
    const GLFormat* const gl = FindGLFormat(format);
    auto* const resource = new qxGLTextureResource();
    resource->device = this;
    resource->kind = qxTextureSurface;
    resource->target = GL_TEXTURE_2D;
    resource->d3dFormat = format;
    resource->usage = qxUsageRenderTarget;
    resource->imageWidth = resource->width = desc.imageWidth;
    resource->imageHeight = resource->height = desc.imageHeight;
    if (gl != nullptr && !IsBlockFormat(format) && !IsDepthFormat(format) && desc.imageWidth > 0 &&
        desc.imageHeight > 0 && desc.imageWidth <= 16384 && desc.imageHeight <= 16384)
    {
        glGenTextures(1, &resource->name);
        glBindTexture(GL_TEXTURE_2D, resource->name);
        // There is just level 0; GL's default limit would leave the texture incomplete under
        // mipmapped filtering.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, gl->swizzle.data());
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(gl->internal), desc.imageWidth, desc.imageHeight, 0,
                     gl->format, gl->type, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        InvalidateTextureUnits();
    }
    if (resource->name == 0)
        LogWarning("GLVideo: Failed creating texture");
    resource->references = 1;
    m_textures.push_back(resource);
    return new qxGLTexture(qxTextureSurface, resource);
}

qxVertexBuffer* qxGLVideo::CreateVertexBuffer(int32_t stride, int32_t count, bool dynamic, bool videoMemory)
{
    if (!MakeCurrent())
        return nullptr;
    const auto [usage, pool] = BufferPlacement(dynamic, videoMemory);
    auto* const buffer = new qxGLVertexBuffer(this, stride, count, usage, pool);
    // The device's list holds a plain pointer, which ForgetVertexBuffer has to remove before the
    // buffer is gone.
    m_vertexBuffers.push_back(buffer);
    return buffer;
}

qxIndexBuffer* qxGLVideo::CreateIndexBuffer(int32_t indexCount, int32_t vertexCount, bool dynamic, bool videoMemory)
{
    if (!MakeCurrent())
        return nullptr;
    const auto [usage, pool] = BufferPlacement(dynamic, videoMemory);
    // With 65536 vertices the highest index is 65535, which still fits in 16 bits; one vertex more
    // needs 32-bit indices.
    auto* const buffer = new qxGLIndexBuffer(this, indexCount, vertexCount <= 65536, usage, pool);
    m_indexBuffers.push_back(buffer);
    return buffer;
}

// Returns a new handle each time, but equal element lists share one declaration.
// SetVertexDeclaration relies on this to see that two handles mean the same layout.
qxVertexDeclaration* qxGLVideo::CreateVertexDeclaration(const std::vector<qxVertexElement>& elements)
{
    for (qxGLSharedDeclaration* shared : m_declarations)
    {
        if (shared->elements == elements)
            return new qxGLVertexDeclaration(shared);
    }
    // Every element type has a GL attribute format; the end marker GL needs none of.
    for (const qxVertexElement& element : elements)
    {
        // 16 is the last entry of the type table in ApplyVertexLayout. Lists already shared passed
        // this check when they were first added, so the search above can come first.
        if (element.type > 16)
        {
            LogInfo("GLVideo: Failed creating vertexformat");
            return nullptr;
        }
    }
    auto* const shared = new qxGLSharedDeclaration();
    shared->device = this;
    shared->elements = elements;
    m_declarations.push_back(shared);
    LogInfo("GLVideo: VertexFormat created");
    return new qxGLVertexDeclaration(shared);
}

// Takes the shared declaration off the list so that CreateVertexDeclaration cannot hand it out
// again; it does not delete it.
void qxGLVideo::ReleaseDeclaration(qxGLSharedDeclaration* shared)
{
    std::erase(m_declarations, shared);
}

// Acts only if this very handle is bound. With no declaration left, the next layout update turns
// the attribute arrays off.
void qxGLVideo::ForgetDeclarationHandle(const qxGLVertexDeclaration* declaration)
{
    if (m_declaration != declaration)
        return;
    m_declaration = nullptr;
    m_layoutDirty = true;
}

qxDepthStencil* qxGLVideo::CreateDepthStencil(qxIntPoint size, int32_t format, bool discard, qxTexture* renderTarget)
{
    if (!MakeCurrent())
        return nullptr;
    const int32_t targetFormat = renderTarget != nullptr ? ToD3DFormat(renderTarget->GetFormat()) : qxD3DA8R8G8B8;
    // The target format, A8R8G8B8 when no render target is given, has no influence here because
    // ChooseDepthFormat ignores it.
    const int32_t chosen = ChooseDepthFormat(ToD3DFormat(format), targetFormat);
    std::unique_ptr<qxGLDepthStencil> surface =
        chosen != qxD3DUnknown ? std::make_unique<qxGLDepthStencil>(this, size.x, size.y, chosen, discard) : nullptr;
    // A surface that was built but is not valid is destroyed on return by the unique_ptr, before
    // it was ever listed.
    if (surface == nullptr || !surface->IsValid())
    {
        LogWarning("GLVideo: Failed creating DepthStencil surface");
        LogWarning("GLVideo: Size = %d, %d", size.x, size.y);
        LogWarning("GLVideo: Format = %d", chosen);
        LogWarning("GLVideo: AutoDiscard = %d", discard ? 1 : 0);
        return nullptr;
    }
    LogInfo("GLVideo: DepthStencil surface created");
    // The caller owns the surface; the device keeps it listed until the surface's destructor takes it out.
    m_depthSurfaces.push_back(surface.get());
    return surface.release();
}

// Compares handles, not resources, so another handle on the same texture stays bound;
// ForgetResource clears by resource.
void qxGLVideo::UnbindTextureHandle(const qxTexture* handle)
{
    for (qxTexture*& bound : m_stageTextures)
    {
        if (bound == handle)
            bound = nullptr;
    }
}

// Removes each trace of a texture that is going away: its list entry, stage bindings, cached
// framebuffers and render targets. Whole textures, faces and slices are matched alike, since their
// handles lead to the same resource.
void qxGLVideo::ForgetResource(qxGLTextureResource* resource)
{
    std::erase(m_textures, resource);
    for (qxTexture*& bound : m_stageTextures)
    {
        const auto* const texture = dynamic_cast<qxGLTexture*>(bound);
        if (texture != nullptr && texture->GetResource() == resource)
            bound = nullptr;
    }
    for (auto it = m_framebuffers.begin(); it != m_framebuffers.end();)
    {
        // Framebuffers are cached under the GL names of their attachments. GL may give a freed
        // name to a new texture, and a stale entry would then be found for it. Name 0 belongs to a
        // resource without a GL texture and must match nothing.
        if (resource->name != 0 && std::get<0>(it->first) == resource->name)
        {
            glDeleteFramebuffers(1, &it->second);
            // Erasing returns the next entry, so the iterator advances here or in the else branch,
            // never in both.
            it = m_framebuffers.erase(it);
        }
        else
        {
            ++it;
        }
    }
    for (qxTexture*& target : m_renderTargets)
    {
        const auto* const texture = dynamic_cast<qxGLTexture*>(target);
        if (texture != nullptr && texture->GetResource() == resource)
        {
            target = nullptr;
            // Makes the device set up its targets again instead of keeping a framebuffer that may
            // just have been deleted.
            m_targetsDirty = true;
        }
    }
}

void qxGLVideo::ForgetVertexBuffer(qxGLVertexBuffer* buffer)
{
    std::erase(m_vertexBuffers, buffer);
    for (qxGLVertexBuffer*& stream : m_streams)
    {
        if (stream == buffer)
        {
            // The slot is emptied but the list keeps its length, so higher streams keep their
            // numbers. ApplyVertexLayout skips elements fed by an empty slot.
            stream = nullptr;
            m_layoutDirty = true;
        }
    }
}

void qxGLVideo::ForgetIndexBuffer(qxGLIndexBuffer* buffer)
{
    std::erase(m_indexBuffers, buffer);
    // Its name goes back to GL and may come again for another buffer.
    if (buffer->GetName() == m_boundElements)
        m_boundElements = 0;
    // DrawIndexed draws nothing while no index buffer is set.
    if (m_indices == buffer)
        m_indices = nullptr;
}

// Does for a depth-stencil surface what ForgetResource does for a texture: unlists it, drops the
// cached framebuffers keyed by its name and clears the slots that hold it.
void qxGLVideo::ForgetDepthStencil(qxGLDepthStencil* surface)
{
    std::erase(m_depthSurfaces, surface);
    for (auto it = m_framebuffers.begin(); it != m_framebuffers.end();)
    {
        if (std::get<2>(it->first) == surface->GetName())
        {
            glDeleteFramebuffers(1, &it->second);
            it = m_framebuffers.erase(it);
        }
        else
        {
            ++it;
        }
    }
    for (qxDepthStencil*& entry : m_depthStencils)
    {
        if (entry == surface)
        {
            entry = nullptr;
            m_targetsDirty = true;
        }
    }
}

// Returns 0 when GL gives no name; the count covers just the queries really created.
uint32_t qxGLVideo::NewHardwareQuery()
{
    GLuint query = 0;
    glGenQueries(1, &query);
    if (query != 0)
        ++m_createdQueries;
    return query;
}

void qxGLVideo::AcquireOcclusionQuery(qxOcclusionQuery* query)
{
    if (query == nullptr)
        return;
    query->device = this;
    // A hardware query from the idle list is preferred, and GL is asked for a new one only when
    // none can be taken.
    if (!TakeIdleQuery(*query, m_idleQueries))
    {
        // Without a context nothing can be created now, but the query is the device's all the same: listed, it
        // is forgotten when the device goes and gets its hardware query at the device's next reset.
        const bool current = MakeCurrent();
        query->hardwareQuery = current ? NewHardwareQuery() : 0;
        // With a context but no name from GL the query stays unlisted and keeps hardware query 0,
        // so Begin and End do nothing with it.
        if (current && query->hardwareQuery == 0)
            return;
    }
    m_queries.push_back(query);
}

// Works on the same idle list that AcquireOcclusionQuery tries first.
void qxGLVideo::ReleaseOcclusionQuery(qxOcclusionQuery* query)
{
    if (query != nullptr)
        ReleaseListedQuery(*query, m_queries, m_idleQueries);
}

// GL allows one active query per target, so each begin needs its end before another query begins.
void qxGLVideo::BeginOcclusionQuery(qxOcclusionQuery* query)
{
    if (query == nullptr || query->hardwareQuery == 0)
        return;
    // Targets are otherwise bound when a draw is prepared; binding them here puts them in place
    // before counting starts.
    BindTargets();
    glBeginQuery(GL_SAMPLES_PASSED, query->hardwareQuery);
}

void qxGLVideo::EndOcclusionQuery(qxOcclusionQuery* query)
{
    if (query == nullptr || query->hardwareQuery == 0)
        return;
    // GL ends whichever query is active on this target and takes no name, so the query passed in
    // must be the one that was begun last.
    glEndQuery(GL_SAMPLES_PASSED);
    query->issued = true;
}

// Without flush this never waits: a result that is not ready is left for a later poll. With flush
// the first unready result makes the CPU wait until the GPU has finished.
void qxGLVideo::PollOcclusionQueries(bool flush)
{
    if (!m_created)
        return;
    PollListedQueries(m_queries, [flush](uint32_t query, uint32_t& pixels) {
        GLuint available = GL_FALSE;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
        if (available != GL_TRUE && flush)
        {
            // After glFinish the commands issued so far are complete, so the second look normally
            // finds the result ready.
            glFinish();
            glGetQueryObjectuiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
        }
        // Returning false leaves pixels untouched. Reading the result before it is available would
        // block until it is.
        if (available != GL_TRUE)
            return false;
        GLuint result = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &result);
        pixels = result;
        return true;
    });
}

// Answers whether a format can serve the given usage and resource type, and remembers the answer
// for each combination of the three.
bool qxGLVideo::CheckFormat(int32_t usage, int32_t resourceType, int32_t d3dFormat)
{
    // Rendering to a depth format means using it as depth-stencil. Rewriting the usage before the
    // search lets both ways of asking share one remembered answer.
    if (IsDepthFormat(d3dFormat) && (usage & qxUsageRenderTarget) != 0)
        usage = (usage & ~qxUsageRenderTarget) | qxUsageDepthStencil;
    for (const FormatCheck& check : m_formatChecks)
    {
        if (check.usage == usage && check.resourceType == resourceType && check.format == d3dFormat)
            return check.result;
    }
    bool result = FindGLFormat(d3dFormat) != nullptr;
    // Depth formats pass only for depth-stencil usage, so asking for one as a plain texture fails;
    // colour formats fail for depth-stencil usage.
    if (IsDepthFormat(d3dFormat))
        result = (usage & qxUsageDepthStencil) != 0;
    else if ((usage & qxUsageDepthStencil) != 0)
        result = false;
    // GL can neither render into compressed blocks nor generate S3TC mipmaps dependably across
    // drivers, so those usages are refused, as are volumes. MakeCurrent stands before the
    // extension test because epoxy asks the current context.
    if (IsBlockFormat(d3dFormat))
        result = result && (usage & (qxUsageRenderTarget | qxUsageAutoGenMipmap)) == 0 &&
                 resourceType != qxResourceVolumeTexture && MakeCurrent() &&
                 epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    if ((usage & qxUsageRenderTarget) != 0)
    {
        // R8G8B8, A8, L8 and L16 can be sampled but are refused as targets. For the last three the
        // swizzle would not help, since GL ignores it when a shader writes.
        static constexpr std::array<int32_t, 8> kRenderable{qxD3DA8R8G8B8,      qxD3DX8R8G8B8,     qxD3DR5G6B5,
                                                            qxD3DA4R4G4B4,      qxD3DR16F,         qxD3DR32F,
                                                            qxD3DA16B16G16R16F, qxD3DA32B32G32R32F};
        result = result && std::find(kRenderable.begin(), kRenderable.end(), d3dFormat) != kRenderable.end();
    }
    m_formatChecks.push_back({usage, resourceType, d3dFormat, result});
    return result;
}

// Tries the format's chain of candidates against CheckFormat for this usage and type;
// CreateTexture treats qxD3DUnknown as no match.
int32_t qxGLVideo::ChooseTextureFormat(int32_t d3dFormat, int32_t usage, int32_t resourceType)
{
    return ChooseFromChain(GetFormatChain(d3dFormat),
                           [&](int32_t format) { return CheckFormat(usage, resourceType, format); });
}

int32_t qxGLVideo::ChooseDepthFormat(int32_t d3dFormat, int32_t)
{
    // Every GL depth format pairs with every colour format: only support decides.
    return ChooseFromChain(GetDepthChain(d3dFormat),
                           [&](int32_t format) { return CheckFormat(qxUsageDepthStencil, qxResourceSurface, format); });
}
