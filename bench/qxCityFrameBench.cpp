// A frame of the sample city at 800 x 600 on the GL device (headless, llvmpipe), seen from the test start's
// view, against the same draws issued bare in the same run: one program, the same buffer sets, objects,
// index ranges and textures, the pool geometry transformed and uploaded each frame, straight GL calls. The
// engine's frame is the game frame's part that draws: collecting the visible objects (qxVisTest), streaming
// the pool, the world constants and the 32 render passes of the draw lists. Both end with glFinish, so the
// rasterising is in the time; the counters give each side's draw calls and the engine's time over the bare
// one is their ratio.
#include "bench/qxRunFolder.h"
#include "tools/SampleBuilder.h"
#include "tools/SampleModels.h"
#include "tools/SampleWorld.h"

#include "base/qxFileSystem.h"
#include "base/qxLog.h"
#include "core/ResourceFactory.h"
#include "core/qxEngine.h"
#include "physics/qxPhysicsLibrary.h"
#include "platform/qxGLContext.h"
#include "render/qxCamera.h"
#include "render/qxGLVideo.h"
#include "render/qxLinkedPrograms.h"
#include "render/qxMaterialShader.h"
#include "render/qxQXTLoader.h"
#include "session/qxGameWorld.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxEnvironment.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorldRender.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
// The pool's geometry is already in world space when it is drawn, so this goes in as its world
// matrix.
constexpr qxMatrix kIdentity;

// The sample folder's city, shaders and textures in a folder of the run's own.
class SampleFolder
{
  public:
    SampleFolder() : m_folder("morvane-bench-city-frame")
    {
        if (!m_folder.IsMade())
            return;
        // These are relative paths, so they are made under the current directory.
        for (const char* folder : {"Textures", "Menu", "Misc", "Audio"})
            std::filesystem::create_directories(folder);
        // The chain stops at the first writer that fails, leaving the later samples unwritten and
        // `ok` false.
        ok = WriteSampleShaders() && WriteSampleTextures() && WriteSampleModels() && WriteSampleWorld();
        // Sources left from before are dropped first, so that files are looked up in the folder
        // mounted next and not in an earlier one.
        RemoveAllFileSources();
        MountGameFolder();
    }
    bool ok = false;

  private:
    qxRunFolder m_folder;
};

// The test start's view: above the south edge of the centre, looking north and down over the crossing.
void PlaceCamera(qxCamera& camera)
{
    camera.frustum.position = {0.0f, 600.0f, 900.0f};
    // The angle is the slope from the camera to the origin: 600 down over 900 along is about 33.7
    // degrees, which puts the origin at the view's centre.
    camera.orientation.RotateAxisPost({1.0f, 0.0f, 0.0f}, std::atan2(600.0f, 900.0f));
    camera.SetViewportRect(0, 0, kWidth, kHeight);
    camera.Update();
}

// Loads the city through the engine's own loading path, draws one frame untimed and then times
// whole frames. The physics library and the sample folder are declared outside the inner block, so
// they outlive the device, engine and world made in it.
void BM_CityFrameEngine(benchmark::State& state)
{
    // ODE is started around the worlds of the run, as the program does around its game.
    const qxPhysicsLibrary physics;
    SampleFolder folder;
    qxGLContext* const context = qxGLContext::CreateHeadless(kWidth, kHeight);
    if (!folder.ok || context == nullptr)
    {
        state.SkipWithError("no sample folder or no headless GL context");
        return;
    }
    {
        qxGLVideo device(context);
        // The search folders, texture loaders and shader loader are set before the device is
        // initialised and the world loads, since loading the city asks for its shaders and
        // textures.
        device.GetResources().shaders.AddSearchFolder(u"Shaders");
        device.GetResources().textures.AddSearchFolder(u"Textures");
        InstallTextureLoaders(device.GetResources().textures);
        device.SetShaderLoader(qxMaterialShader::Load);
        std::vector<qxTexture*> none;
        device.Init(nullptr, {kWidth, kHeight}, none);
        qxEngine engine;
        qxGameWorldServices services;
        services.engine = &engine;
        services.video = &device;
        auto root = std::make_unique<qxGameWorld>(services);
        qxWorld& world = root->GetWorld();
        world.SetFileName(u"Maps\\World.QXW");
        auto environment = std::make_unique<qxEnvironment>();
        environment->CreateFromSky(u"Skies\\Sample", &device, &world);
        world.SetEnvironment(environment.get());
        // Loading goes in steps; running them all here keeps loading out of the timed frames.
        while (!root->IsLoaded())
            root->RunLoadStep();
        qxEntityCamera camera;
        PlaceCamera(camera);
        root->SetCamera(&camera);
        world.SetCurrentCamera(&camera);
        qxWorldRender& render = world.GetWorldRender();

        // The order matters: the lists are emptied before the visible objects are collected, or
        // objects would pile up from frame to frame, and the pool geometry is streamed only once
        // the visible objects are known. The camera does not move, but its update is counted as
        // part of the frame.
        const auto frame = [&] {
            camera.Update();
            render.ClearFrameLists();
            world.GetVisibilityGrid().CollectVisible(&camera, 1, 31);
            render.StreamDynamicGeometry();
            device.BeginScene();
            device.Clear(qxClearTarget | qxClearDepth | qxClearStencil, environment->fog.colour, 1.0f, 0);
            world.SetViewProjection(camera);
            world.PrepareRender(false);
            world.RenderPasses(&camera, 0, 32);
            device.EndScene();
            glFinish();
        };
        // One frame runs before the timing, so work done only on first use does not count.
        frame();
        for (auto _ : state)
            frame();
        state.counters["draws"] = static_cast<double>(device.GetStats().drawCalls);

        // The camera and environment belong to this function, so the world lets go of its pointers
        // to them before they end. The world then goes while the device it draws with still
        // exists, and the programs linked for that device are forgotten last, before its address
        // becomes stale.
        root->SetCamera(nullptr);
        world.SetCurrentCamera(nullptr);
        world.SetEnvironment(nullptr);
        environment.reset();
        root.reset();
        ForgetLinkedPrograms(&device);
    }
}

// Lights each vertex with one directional light. The mat3 drops the translation, so the normal is
// only turned. With the uniforms set below, an upward normal gives a dot product of 0.8, and red
// comes to 0.35 + 0.8 = 1.15, clamped to 1.
const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
uniform mat4 world;
uniform mat4 viewProj;
uniform vec3 lightDir;
uniform vec4 ambient;
uniform vec4 diffuse;
out vec4 colour;
out vec2 texcoord;
void main()
{
    vec4 p = world * vec4(position, 1.0);
    colour = clamp(ambient + diffuse * max(dot(normalize(mat3(world) * normal), lightDir), 0.0), 0.0, 1.0);
    colour.a = 1.0;
    texcoord = uv;
    gl_Position = viewProj * p;
}
)";

const char* const kFragment = R"(#version 330 core
in vec4 colour;
in vec2 texcoord;
uniform sampler2D tex;
out vec4 result;
void main()
{
    result = texture(tex, texcoord) * colour;
}
)";

uint32_t Compile(GLenum kind, const char* source)
{
    const uint32_t shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// A vertex array with the vertex and index buffers it refers to; one per static buffer set and one
// for the pool.
struct BareSet
{
    uint32_t vao = 0;
    uint32_t vbo = 0;
    uint32_t ibo = 0;
};

// Describes the 32-byte vertex: position at byte 0, normal at 12, texture coordinates at 24. The
// attribute calls record the array buffer bound at the time in the bound vertex array, so both
// must be bound before this is called.
void Layout()
{
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(24));
}

// Prepares everything that stays the same from frame to frame, then times plain GL calls.
// Visibility is worked out once before the timing, as the camera and objects stand still; the
// transforms and uploads of the pool are done in each frame.
void BM_CityFrameBare(benchmark::State& state)
{
    std::unique_ptr<qxGLContext> context(qxGLContext::CreateHeadless(kWidth, kHeight));
    if (context == nullptr || !context->MakeCurrent())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    const SampleWorld city = SampleCity(4);
    qxCamera camera;
    PlaceCamera(camera);
    // Column-vector matrices for GL: the row-vector ones as they are, read column-major.
    const qxMatrix viewProj = camera.GetView() * camera.GetProjection();

    uint32_t fbo = 0;
    // The first is the colour buffer, the second depth and stencil together.
    uint32_t targets[2] = {};
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(2, targets);
    glBindRenderbuffer(GL_RENDERBUFFER, targets[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, targets[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, targets[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, targets[1]);
    glViewport(0, 0, kWidth, kHeight);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);

    const uint32_t program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, kVertex));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER, kFragment));
    glLinkProgram(program);
    // Uniform calls act on the current program, so it must be in use first. The light and view are
    // set once; only `world` changes between draws. The sampler keeps its default of texture unit
    // 0, where the textures are bound.
    glUseProgram(program);
    const int32_t worldAt = glGetUniformLocation(program, "world");
    glUniformMatrix4fv(glGetUniformLocation(program, "viewProj"), 1, GL_FALSE, &viewProj.m[0][0]);
    glUniform3f(glGetUniformLocation(program, "lightDir"), 0.3f, 0.8f, 0.5f);
    glUniform4f(glGetUniformLocation(program, "ambient"), 0.35f, 0.35f, 0.4f, 1.0f);
    glUniform4f(glGetUniformLocation(program, "diffuse"), 1.0f, 1.0f, 1.0f, 1.0f);

    std::vector<BareSet> sets(city.bufferSets.size());
    for (size_t i = 0; i < sets.size(); ++i)
    {
        const qxMeshBufferData& data = city.bufferSets[i];
        glGenVertexArrays(1, &sets[i].vao);
        glBindVertexArray(sets[i].vao);
        glGenBuffers(1, &sets[i].vbo);
        glBindBuffer(GL_ARRAY_BUFFER, sets[i].vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.streams[0].bytes.size()),
                     data.streams[0].bytes.data(), GL_STATIC_DRAW);
        // The draws read GL_UNSIGNED_SHORT, so the indices are copied to 16 bits, two bytes each.
        std::vector<uint16_t> indices(data.indices.begin(), data.indices.end());
        glGenBuffers(1, &sets[i].ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sets[i].ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                     GL_STATIC_DRAW);
        Layout();
    }
    BareSet pool;
    glGenVertexArrays(1, &pool.vao);
    glBindVertexArray(pool.vao);
    glGenBuffers(1, &pool.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, pool.vbo);
    // Storage only, filled in each frame: 65536 vertices of 32 bytes, as many as a 16-bit index
    // can reach, and below room for 131072 indices. The uploads do not check these limits, so a
    // larger visible pool needs larger buffers and wider indices.
    glBufferData(GL_ARRAY_BUFFER, 65536 * 32, nullptr, GL_STREAM_DRAW);
    glGenBuffers(1, &pool.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pool.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, 131072 * 2, nullptr, GL_STREAM_DRAW);
    Layout();

    std::vector<uint32_t> textures(city.materials.size());
    glGenTextures(static_cast<GLsizei>(textures.size()), textures.data());
    // Every material gets the same pattern. A row is 16 * 3 = 48 bytes, a multiple of four, so
    // GL's default unpack alignment fits without padding.
    std::vector<uint8_t> texels(16 * 16 * 3);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint8_t>(i * 7);
    for (const uint32_t texture : textures)
    {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 16, 16, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        // The minifying filter reads mipmaps; without them the texture would be incomplete and not
        // sample properly.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    }

    // The objects the engine draws: not hidden, in view; placements as row-vector matrices.
    struct Draw
    {
        qxMatrix world;
        // Points into `city.models`, which must stay unchanged while the draws are in use.
        const SampleModel* model;
    };
    std::vector<Draw> draws;
    const auto consider = [&](const SampleWorldObject& object, bool named) {
        const SampleModel& model = city.models[static_cast<size_t>(object.model)];
        const qxMatrix placement(object.orientation, object.position);
        // The name is compared in upper case, so the prefix hides an object however it is written.
        qxString upper = object.name;
        upper.ToUpper();
        const bool hidden = upper.StartsWith(u"NOVIS");
        if (hidden || !camera.frustum.IntersectsBox(TransformBox(model.box, placement)))
            return;
        (void)named;
        draws.push_back({placement, &model});
    };
    for (const SampleWorldObject& object : city.staticObjects)
        consider(object, false);
    for (const SampleWorldObject& object : city.namedObjects)
        consider(object, true);
    const auto* poolVertices = reinterpret_cast<const float*>(city.poolVertices.data());

    int32_t drawCalls = 0;
    const auto frame = [&] {
        // Counted anew each frame, so the counter reports the draws of one frame and not of the
        // run.
        drawCalls = 0;
        glClearColor(0.6f, 0.7f, 0.8f, 1.0f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // The pool: every visible pool sub-mesh transformed and written, then one draw per material.
        std::vector<float> streamed;
        std::vector<uint16_t> streamedIndices;
        for (int32_t material = 0; material < static_cast<int32_t>(textures.size()); ++material)
        {
            // The vectors grow over all materials, so this marks where the current one's indices
            // begin. If earlier materials left 300 indices, its draw starts at byte 600.
            const size_t firstIndex = streamedIndices.size();
            for (auto draw = draws.rbegin(); draw != draws.rend(); ++draw)
            {
                for (const SampleSubMesh& sub : draw->model->subMeshes)
                {
                    // A buffer set of -1 marks a sub-mesh in the shared pool; the second loop
                    // below takes the others.
                    if (sub.bufferSet != -1 || sub.material != material)
                        continue;
                    const auto base = static_cast<int32_t>(streamed.size() / 8);
                    for (int32_t v = 0; v < sub.vertexCount; ++v)
                    {
                        // Eight floats per vertex: position, normal, then texture coordinates.
                        const float* in = poolVertices + (sub.firstVertex + v) * 8;
                        const qxVector3 p = qxVector3{in[0], in[1], in[2]}.TransformPoint(draw->world);
                        qxMatrix rotation = draw->world;
                        // Clears the translation row, or the object's position would be added to
                        // the normal.
                        rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
                        const qxVector3 n = qxVector3{in[3], in[4], in[5]}.TransformPoint(rotation);
                        streamed.insert(streamed.end(), {p.x, p.y, p.z, n.x, n.y, n.z, in[6], in[7]});
                    }
                    // Pool indices count from the pool's start, so they are moved to where this
                    // copy begins: with a base of 100 and a first vertex of 40, index 43 becomes
                    // 103.
                    for (int32_t k = 0; k < sub.indexCount; ++k)
                        streamedIndices.push_back(static_cast<uint16_t>(
                            base - sub.firstVertex + city.poolIndices[static_cast<size_t>(sub.firstIndex + k)]));
                }
            }
            // No visible pool sub-mesh uses this material, so there is nothing to upload or draw.
            if (streamedIndices.size() == firstIndex)
                continue;
            // The index buffer binding belongs to the vertex array, so this must come before the
            // index upload. The array buffer binding does not, and remains the pool's from the
            // set-up.
            glBindVertexArray(pool.vao);
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(streamed.size() * 4), streamed.data());
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(streamedIndices.size() * 2),
                            streamedIndices.data());
            glUniformMatrix4fv(worldAt, 1, GL_FALSE, &kIdentity.m[0][0]);
            glBindTexture(GL_TEXTURE_2D, textures[static_cast<size_t>(material)]);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(streamedIndices.size() - firstIndex), GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(firstIndex * 2));
            ++drawCalls;
        }
        // The buffer sets, object by object, material by material.
        for (int32_t material = 0; material < static_cast<int32_t>(textures.size()); ++material)
        {
            glBindTexture(GL_TEXTURE_2D, textures[static_cast<size_t>(material)]);
            for (const Draw& draw : draws)
            {
                for (const SampleSubMesh& sub : draw.model->subMeshes)
                {
                    if (sub.bufferSet == -1 || sub.material != material)
                        continue;
                    glBindVertexArray(sets[static_cast<size_t>(sub.bufferSet)].vao);
                    glUniformMatrix4fv(worldAt, 1, GL_FALSE, &draw.world.m[0][0]);
                    glDrawElements(GL_TRIANGLES, sub.indexCount, GL_UNSIGNED_SHORT,
                                   reinterpret_cast<const void*>(static_cast<size_t>(sub.firstIndex) * 2));
                    ++drawCalls;
                }
            }
        }
        glFinish();
    };
    // The files' triangles are wound for the other handedness: the front faces are the ones that show the
    // ground below the view's centre.
    glFrontFace(GL_CCW);
    frame();
    uint8_t below[4] = {};
    glReadPixels(kWidth / 2, kHeight / 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, below);
    // This pixel is 75 rows above the bottom edge, as GL counts rows from below. If it still holds
    // the clear colour (0.6, 0.7 and 0.8 of 255 are stored as 153, 178 and 204), the ground was
    // culled and the other winding must be the front.
    const bool clockwise = below[0] == 153 && below[1] == 178 && below[2] == 204;
    if (clockwise)
        glFrontFace(GL_CW);
    for (auto _ : state)
        frame();
    state.counters["draws"] = drawCalls;
    state.counters["clockwise"] = clockwise ? 1 : 0;
}

} // namespace

BENCHMARK(BM_CityFrameBare)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_CityFrameEngine)->Unit(benchmark::kMillisecond)->MinTime(3.0);
