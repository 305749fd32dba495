// Sample materials and programs: the sprite and line materials the engine loads itself, and a textured,
// lit mesh material with an HLSL technique and a fixed-function one, in the data's own formats.
#include "tools/SampleBuilder.h"

#include "base/qxFileWriter.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{

struct SampleFile
{
    const char* name;
    std::string text;
};

// Sprites arrive in clip space; "World" stays the identity the batcher sets.
const char* const kSpriteVertex = R"(float4x4 World;
struct VOut { float4 Pos : POSITION; float4 Col : COLOR0; float2 Tex : TEXCOORD0; };
VOut main(float2 pos : POSITION, float4 col : COLOR0, float2 tex : TEXCOORD0)
{
    VOut o;
    o.Pos = mul(float4(pos, 0, 1), World);
    o.Col = col;
    o.Tex = tex;
    return o;
}
)";

const char* const kSpritePixel = R"(sampler2D Tex0;
float4 main(float4 col : COLOR0, float2 tex : TEXCOORD0) : COLOR
{
    return tex2D(Tex0, tex) * col;
}
)";

const char* const kLineVertex = R"(float4x4 View;
float4x4 Proj;
struct VOut { float4 Pos : POSITION; float4 Col : COLOR0; };
VOut main(float3 pos : POSITION, float4 col : COLOR0)
{
    VOut o;
    o.Pos = mul(mul(float4(pos, 1), View), Proj);
    o.Col = col;
    return o;
}
)";

const char* const kLinePixel = R"(float4 main(float4 col : COLOR0) : COLOR
{
    return col;
}
)";

// One directional light (the first of the three the world sets) over an ambient term, for a vertex already
// in world space. The material reflects "MatEmissive" of the ambient light and the rest of the diffuse light,
// as the fixed-function technique lights it, so every detail level shows the same shading.
const std::string kLitDeclarations = R"(float4x4 View;
float4x4 Proj;
float3 LightDir[3];
float4 LightDiffuse[3];
float4 LightAmbient;
float4 MatEmissive;
struct VOut { float4 Pos : POSITION; float4 Col : COLOR0; float2 Tex : TEXCOORD0; };
VOut Lit(float4 world, float3 n, float2 tex)
{
    VOut o;
    o.Pos = mul(mul(world, View), Proj);
    float3 ambient = LightAmbient.rgb * MatEmissive.rgb;
    float3 diffuse = LightDiffuse[0].rgb * (1 - MatEmissive.rgb) * saturate(dot(n, LightDir[0]));
    o.Col.rgb = saturate(ambient + diffuse);
    o.Col.a = 1;
    o.Tex = tex;
    return o;
}
)";

const std::string kMeshVertex = "float4x4 World;\n" + kLitDeclarations +
                                R"(VOut main(float3 pos : POSITION, float3 normal : NORMAL, float2 tex : TEXCOORD0)
{
    return Lit(mul(float4(pos, 1), World), normalize(mul(float4(normal, 0), World).xyz), tex);
}
)";

// The checkpoint arrow is a sign over the picture, not a thing in the street: a light of its own, fixed to the eye
// and coming from about where the eye sees the arrow from (the arrow floats above and to the left of it), shades
// it, so that it shows bright and solid under any sky.
const char* const kArrowVertex = R"(float4x4 World;
float4x4 View;
float4x4 Proj;
struct VOut { float4 Pos : POSITION; float4 Col : COLOR0; float2 Tex : TEXCOORD0; };
VOut main(float3 pos : POSITION, float3 normal : NORMAL, float2 tex : TEXCOORD0)
{
    VOut o;
    o.Pos = mul(mul(mul(float4(pos, 1), World), View), Proj);
    float3 n = normalize(mul(mul(float4(normal, 0), World), View).xyz);
    float shade = 0.6 + 0.4 * saturate(dot(n, normalize(float3(0.3, -0.25, -0.92))));
    o.Col = float4(shade, shade, shade, 1);
    o.Tex = tex;
    return o;
}
)";

// The sky: its texture as it stands, unlit.
const char* const kSkyVertex = R"(float4x4 World;
float4x4 View;
float4x4 Proj;
struct VOut { float4 Pos : POSITION; float4 Col : COLOR0; float2 Tex : TEXCOORD0; };
VOut main(float3 pos : POSITION, float2 tex : TEXCOORD0)
{
    VOut o;
    o.Pos = mul(mul(mul(float4(pos, 1), World), View), Proj);
    o.Col = float4(1, 1, 1, 1);
    o.Tex = tex;
    return o;
}
)";

const char* const kMeshPixel = R"(#define COMPILE_TARGET ps_2_0
sampler2D Tex0;
float4 main(float4 col : COLOR0, float2 tex : TEXCOORD0) : COLOR
{
    return tex2D(Tex0, tex) * col;
}
)";

const char* const kMeshLighting = R"(<Root Lighting="1">
  <Stage TexCoordSource="0"/>
  <Light Type="Directional" Ambient="LightAmbient" Diffuse="LightDiffuse" Direction="LightDir"/>
</Root>
)";

const char* const kMeshStages = R"(<Root>
  <Stage Texture="Tex0" ColorOp="Modulate" ColorArg1="Texture" ColorArg2="Diffuse" AlphaOp="SelectArg1"
    AlphaArg1="Texture"/>
</Root>
)";

// Rigid skinning: each vertex follows one bone. The skeleton hands each bone's matrix x world transposed, so
// the first three registers of it are the three columns a 4x3 matrix needs: 80 bones take 240 of the 256
// vertex registers, the camera, the light and the material the other 16.
const std::string kSkinVertex = "float4x3 WorldArray[80];\n" + kLitDeclarations +
                                R"(VOut main(float3 pos : POSITION, float bone : BLENDINDICES, float3 normal : NORMAL,
          float2 tex : TEXCOORD0)
{
    float4x3 skin = WorldArray[(int)bone];
    return Lit(float4(mul(float4(pos, 1), skin), 1), normalize(mul(float4(normal, 0), skin)), tex);
}
)";

// A decal: a world-space quad corner with its colour and texture coordinate.
const char* const kDecalVertex = R"(float4x4 View;
float4x4 Proj;
struct VOut { float4 Pos : POSITION; float4 Col : COLOR0; float2 Tex : TEXCOORD0; };
VOut main(float3 pos : POSITION, float4 col : COLOR0, float2 tex : TEXCOORD0)
{
    VOut o;
    o.Pos = mul(mul(float4(pos, 1), View), Proj);
    o.Col = col;
    o.Tex = tex;
    return o;
}
)";

const char* const kCarShadowVertex = R"(float4x4 View;
float4x4 Proj;
struct VOut { float4 Pos : POSITION; float4 Col : COLOR0; float2 Tex : TEXCOORD0; };
VOut main(float3 pos : POSITION, float2 tex : TEXCOORD0)
{
    VOut o;
    o.Pos = mul(mul(float4(pos, 1), View), Proj);
    o.Col = float4(0, 0, 0, 1);
    o.Tex = tex;
    return o;
}
)";

// A skid mark: the band's corner, as opaque as its range's "Alpha" (it fades over its last 20 seconds).
const char* const kSkidMarksVertex = R"(float4x4 View;
float4x4 Proj;
float Alpha;
struct VOut { float4 Pos : POSITION; float4 Col : COLOR0; float2 Tex : TEXCOORD0; };
VOut main(float3 pos : POSITION, float2 tex : TEXCOORD0)
{
    VOut o;
    o.Pos = mul(mul(float4(pos, 1), View), Proj);
    o.Col = float4(1, 1, 1, Alpha);
    o.Tex = tex;
    return o;
}
)";

// A speed trail: every vertex of a ring sits at the trail point; the ring opens out along its direction as
// the join ages ("Timer" is the record's clock, born the clock when the ring was written, and a join lives
// 3.1 clock units), drifts back along the trail axis and fades with the car's trail strength.
const char* const kSpeedTrailVertex = R"(float4x4 View;
float4x4 Proj;
float Timer;
struct VOut { float4 Pos : POSITION; float4 Col : COLOR0; float2 Tex : TEXCOORD0; };
VOut main(float3 pos : POSITION, float3 ring : NORMAL0, float3 axis : NORMAL1, float born : TEXCOORD0,
          float width : TEXCOORD1, float strength : TEXCOORD2)
{
    VOut o;
    float age = saturate((Timer - born) / 3.1);
    float3 at = pos + ring * (width * (0.5 + age)) + axis * (age * width * 2);
    o.Pos = mul(mul(float4(at, 1), View), Proj);
    o.Col = float4(0.7, 0.85, 1, strength * (1 - age));
    o.Tex = float2(0.5, age);
    return o;
}
)";

// A shock-wave ring: the mesh's plate under its scaled "World", its texture lit by nothing and as bright as
// "AlphaFader" lets it (the larger rings of an explosion are the fainter).
const char* const kShockwaveVertex = R"(float4x4 World;
float4x4 View;
float4x4 Proj;
float AlphaFader;
struct VOut { float4 Pos : POSITION; float4 Col : COLOR0; float2 Tex : TEXCOORD0; };
VOut main(float3 pos : POSITION, float3 normal : NORMAL, float2 tex : TEXCOORD0)
{
    VOut o;
    o.Pos = mul(mul(mul(float4(pos, 1), World), View), Proj);
    o.Col = float4(1, 1, 1, AlphaFader);
    o.Tex = tex;
    return o;
}
)";

// The car light's shadow map: each surface's distance from the lamp along its axis, as a fraction of the light
// camera's far distance ("RangeScale" is its reciprocal), in 16 bits over red (coarse) and green (fine), since the
// map is an 8-bit colour target.
const char* const kGenShadowVertex = R"(float4x4 World;
float4x4 View;
float4x4 Proj;
float RangeScale;
struct VOut { float4 Pos : POSITION; float2 Depth : TEXCOORD0; };
VOut main(float3 pos : POSITION)
{
    VOut o;
    float4 view = mul(mul(float4(pos, 1), World), View);
    o.Pos = mul(view, Proj);
    o.Depth = float2(view.z * RangeScale, 0);
    return o;
}
)";

const char* const kGenShadowPixel = R"(#define COMPILE_TARGET ps_2_0
float4 main(float2 depth : TEXCOORD0) : COLOR
{
    float d = saturate(depth.x) * 255;
    float coarse = floor(d);
    return float4(coarse / 255, d - coarse, 0, 1);
}
)";

// The car light over the city: the surface seen from the game camera, and where it lies in the lamp's
// projection ("ShadowAdjustment" takes world space to the lamp's texture space; w is the distance along the
// lamp's axis).
const char* const kCarLightVertex = R"(float4x4 World;
float4x4 View;
float4x4 Proj;
float4x4 ShadowAdjustment;
struct VOut { float4 Pos : POSITION; float2 Tex : TEXCOORD0; float4 Lamp : TEXCOORD1; };
VOut main(float3 pos : POSITION, float2 tex : TEXCOORD0)
{
    VOut o;
    float4 world = mul(float4(pos, 1), World);
    o.Pos = mul(mul(world, View), Proj);
    o.Tex = tex;
    o.Lamp = mul(world, ShadowAdjustment);
    return o;
}
)";

// The lamp's picture ("CarLight", clamped: its black rim covers everything outside the cone) times its fall-off
// with distance ("CarLightFade"), on the surface's own texture; nothing behind the lamp. With the shadow, a
// surface farther from the lamp than what the map saw along that ray (less a bias of 1 % of the range against
// self-shadowing) is in shadow. The map was drawn through the top-left 256 x 256 of the 512 x 512 target, so its
// coordinates are half the projection's, and a quarter texel on (the projection's half texel is a 512 map's).
const std::string kCarLightPixelStart = R"(#define COMPILE_TARGET ps_2_0
sampler2D Tex0;
sampler2D CarLight;
sampler2D CarLightFade;
sampler2D LightMap;
float RangeScale;
float4 main(float2 tex : TEXCOORD0, float4 lamp : TEXCOORD1) : COLOR
{
    if (lamp.w <= 0)
        return float4(0, 0, 0, 1);
    float2 uv = lamp.xy / lamp.w;
    float depth = lamp.w * RangeScale;
    float3 beam = tex2D(CarLight, uv).rgb * tex2D(CarLightFade, float2(depth, 0.5)).rgb;
)";
const std::string kCarLightPixelEnd = R"(    return float4(tex2D(Tex0, tex).rgb * beam, 1);
}
)";
const std::string kCarLightShadowTest = R"(    float4 stored = tex2D(LightMap, uv * 0.5 + 0.25 / 512);
    if (depth - 0.01 > stored.r + stored.g / 255)
        beam = float3(0, 0, 0);
)";

// Falling leaves: the lit mesh in its first style, and a second style the world draws once the leaves fall
// (their vertices carry a second texture coordinate the falling motion will use). Drawn in the world's first
// pass, as the city is.
const char* const kLeaves = R"(<Shader>
  <Style Name="Normal"><Technique><Pass Index="1">
    <Fragment VShader="qxMesh.vsh" PShader="qxMesh.psh" AlphaBlend="1" SrcBlend="SrcAlpha" DestBlend="InvSrcAlpha"/>
  </Pass></Technique></Style>
  <Style Name="Falling"><Technique><Pass Index="1">
    <Fragment VShader="qxMesh.vsh" PShader="qxMesh.psh" AlphaBlend="1" SrcBlend="SrcAlpha" DestBlend="InvSrcAlpha"/>
  </Pass></Technique></Style>
</Shader>
)";

// A material of one style, one technique and one pass: the fragment's programs and its further states.
std::string OnePass(const char* vertex, const char* pixel, const std::string& states)
{
    return std::string("<Shader>\n  <Style Name=\"Normal\"><Technique><Pass>\n    <Fragment VShader=\"") + vertex +
           "\" PShader=\"" + pixel + "\"" + states + "/>\n  </Pass></Technique></Style>\n</Shader>\n";
}

// One pass of that render-pass number: the fragment's programs and its further states.
std::string NumberedPass(int32_t pass, const char* vertex, const char* pixel, const std::string& states)
{
    return "<Shader>\n  <Style Name=\"Normal\"><Technique><Pass Index=\"" + std::to_string(pass) +
           "\">\n    <Fragment VShader=\"" + vertex + "\" PShader=\"" + pixel + "\"" + states +
           "/>\n  </Pass></Technique></Style>\n</Shader>\n";
}

// The same over the sprite pixel program (texture x colour).
std::string NumberedPass(int32_t pass, const char* vertex, const std::string& states)
{
    return NumberedPass(pass, vertex, "qxSprite.psh", states);
}

// The particles draw in the game's fourth render pass, from both sides (they face the camera whichever way
// their corners turn), over the city without writing depth.
std::string ParticlePass(const std::string& blend)
{
    return NumberedPass(4, "qxDecal.vsh",
                        " Culling=\"None\" ZWrite=\"0\" AlphaBlend=\"1\" SrcBlend=\"SrcAlpha\" DestBlend=\"" + blend +
                            "\"");
}

const std::string kOverlay = " Culling=\"None\" ZWrite=\"0\" ZTest=\"Always\"";
const std::string kSourceAlpha = " AlphaBlend=\"1\" SrcBlend=\"SrcAlpha\"";
const std::string kBlended = kSourceAlpha + " DestBlend=\"InvSrcAlpha\" ZWrite=\"0\"";
// 2-D pictures drawn over what is there by their alpha.
const std::string kAlphaSprite =
    OnePass("qxSprite.vsh", "qxSprite.psh", kOverlay + kSourceAlpha + " DestBlend=\"InvSrcAlpha\"");

// Programmable cards take the HLSL technique; detail level 2 and cards that fail it take the fixed one. The
// visibility compile draws world objects in the second style: pass 0 fills the depth of the occluders, pass 1
// is what each occlusion query counts (it leaves the depth as it is).
const char* const kMesh = R"(<Shader>
  <Style Name="Normal">
    <Technique DetailID="3"><Pass>
      <Fragment VShader="qxMesh.vsh" PShader="qxMesh.psh"/>
    </Pass></Technique>
    <Technique DetailID="2"><Pass>
      <Fragment VShader="qxMeshLighting.QXLS" PShader="qxMeshStages.QXLS"/>
    </Pass></Technique>
  </Style>
  <Style Name="OcclusionTest">
    <Technique>
      <Pass Index="0"><Fragment VShader="qxMesh.vsh" PShader="qxMesh.psh" Culling="None"/></Pass>
      <Pass Index="1"><Fragment VShader="qxMesh.vsh" PShader="qxMesh.psh" Culling="None" ZWrite="0"/></Pass>
    </Technique>
  </Style>
</Shader>
)";

// The car light's three styles, in the pass the car light draws in (6): the shadow map from either side of
// each surface, and the light added over what the city's pass drew, without writing depth.
const char* const kCarLightStyles = R"(  <Style Name="GenShadow"><Technique><Pass Index="6">
    <Fragment VShader="qxGenShadow.vsh" PShader="qxGenShadow.psh" Culling="None"/>
  </Pass></Technique></Style>
  <Style Name="CarLight"><Technique><Pass Index="6">
    <Fragment VShader="qxCarLight.vsh" PShader="qxCarLight.psh" ZWrite="0" AlphaBlend="1" SrcBlend="One" DestBlend="One"/>
  </Pass></Technique></Style>
  <Style Name="CarLightSimple"><Technique><Pass Index="6">
    <Fragment VShader="qxCarLight.vsh" PShader="qxCarLightSimple.psh" ZWrite="0" AlphaBlend="1" SrcBlend="One" DestBlend="One"/>
  </Pass></Technique></Style>
)";

// The game view draws passes 1 to 31 (pass 0 is the sky's): the scene's solid models draw in the first, the
// shadows under the cars after the skid marks, the checkpoint arrows in pass 2 (the driver's HUD draws its arrow
// over the finished frame in that pass).
constexpr int32_t kScenePass = 1;
constexpr int32_t kArrowPass = 2;
constexpr int32_t kShadowPass = 3;

// The mesh's material with its normal style drawn in that pass.
std::string MeshInPass(int32_t pass)
{
    std::string text = kMesh;
    const std::string unnumbered = "<Pass>";
    for (size_t at = text.find(unnumbered); at != std::string::npos; at = text.find(unnumbered, at))
        text.replace(at, unnumbered.size(), "<Pass Index=\"" + std::to_string(pass) + "\">");
    return text;
}

// The city's material: the mesh's in the scene's pass, and the car light's styles.
std::string WorldMaterial()
{
    std::string text = MeshInPass(kScenePass);
    text.insert(text.rfind("</Shader>"), kCarLightStyles);
    return text;
}

// The unit box: the mesh's material, and in each technique of its normal style a pass 28 that leaves neither
// colour nor depth behind, so the lens flare's box at the sun is counted by its query but never seen.
std::string UnitBoxMaterial()
{
    std::string text = kMesh;
    const std::string end = "</Pass></Technique>";
    const std::string unseen = " ZWrite=\"0\" AlphaBlend=\"1\" SrcBlend=\"Zero\" DestBlend=\"One\"/>";
    std::vector<size_t> ends;
    for (size_t at = text.find(end); at != std::string::npos && at < text.find("</Style>"); at = text.find(end, at + 1))
        ends.push_back(at);
    // From the last, so the earlier places stay where they are.
    for (auto at = ends.rbegin(); at != ends.rend(); ++at)
    {
        // The pass's fragment again, as pass 28 with the states that hide it.
        const size_t fragment = text.rfind("<Fragment", *at);
        const size_t close = text.find("/>", fragment);
        text.insert(*at + std::string("</Pass>").size(),
                    "<Pass Index=\"28\">\n      " + text.substr(fragment, close - fragment) + unseen + "\n    </Pass>");
    }
    return text;
}

const SampleFile kFiles[] = {
    {"qxSprite.vsh", kSpriteVertex},
    {"qxSprite.psh", kSpritePixel},
    {"qxLine.vsh", kLineVertex},
    {"qxLine.psh", kLinePixel},
    {"qxMesh.vsh", kMeshVertex},
    {"qxMesh.psh", kMeshPixel},
    {"qxMeshLighting.QXLS", kMeshLighting},
    {"qxMeshStages.QXLS", kMeshStages},
    {"qxSprite_Solid.QXS", OnePass("qxSprite.vsh", "qxSprite.psh", kOverlay)},
    {"qxSprite_Alpha.QXS", kAlphaSprite},
    {"qxSprite_Add.QXS", OnePass("qxSprite.vsh", "qxSprite.psh", kOverlay + kSourceAlpha + " DestBlend=\"One\"")},
    // The driver HUD's mini-map: its window marks the stencil where it is drawn (its soft rim left out), and the
    // map and the radar's blips draw only there, blended as the alpha sprites are.
    {"qxSprite_MapMask.QXS",
     OnePass("qxSprite.vsh", "qxSprite.psh",
             kOverlay + kSourceAlpha +
                 " DestBlend=\"InvSrcAlpha\" AlphaTest=\"Greater\" RefAlpha=\"128\" StencilEnable=\"1\" "
                 "StencilTest=\"Always\" StencilPass=\"Set\" RefStencil=\"1\"")},
    {"qxSprite_Map.QXS",
     OnePass("qxSprite.vsh", "qxSprite.psh",
             kOverlay + kSourceAlpha +
                 " DestBlend=\"InvSrcAlpha\" StencilEnable=\"1\" StencilTest=\"Equal\" StencilPass=\"Keep\" "
                 "RefStencil=\"1\"")},
    {"qxLine.QXS", OnePass("qxLine.vsh", "qxLine.psh", " Culling=\"None\"")},
    // The models of the scene: projectiles, debris, bosses, race gates, the car's gun, the deco objects.
    {"qxMesh.QXS", MeshInPass(kScenePass)},
    {"qxArrow.vsh", kArrowVertex},
    {"qxArrow.QXS", NumberedPass(kArrowPass, "qxArrow.vsh", "qxMesh.psh", "")},
    {"qxWorld.QXS", WorldMaterial()},
    // The cars' bodies, wheels and loose parts are lit as the city is, in the game view's passes.
    {"qxCar.QXS", WorldMaterial()},
    {"qxGenShadow.vsh", kGenShadowVertex},
    {"qxGenShadow.psh", kGenShadowPixel},
    {"qxCarLight.vsh", kCarLightVertex},
    {"qxCarLight.psh", kCarLightPixelStart + kCarLightShadowTest + kCarLightPixelEnd},
    {"qxCarLightSimple.psh", kCarLightPixelStart + kCarLightPixelEnd},
    {"qxUnitBox.QXS", UnitBoxMaterial()},
    {"qxSky.vsh", kSkyVertex},
    {"qxSky.QXS", OnePass("qxSky.vsh", "qxMesh.psh", " Culling=\"None\" ZWrite=\"0\"")},
    {"qxMeshFixed.QXS", OnePass("qxMeshLighting.QXLS", "qxMeshStages.QXLS", "")},
    {"qxSkin.vsh", kSkinVertex},
    // Bodies skinned in the vertex program, and their processor-skinned forms: those vertices arrive already
    // in world space under an identity "World", so the mesh programs draw them.
    // Drawn in the scene's pass, as the pedestrians that wear them are.
    {"QXSKIN.QXS", NumberedPass(kScenePass, "qxSkin.vsh", "qxMesh.psh", "")},
    {"QXSKIN_ALPHA.QXS", NumberedPass(kScenePass, "qxSkin.vsh", "qxMesh.psh", kBlended)},
    // The characters on foot draw their bodies 20 render passes below the game's: this one draws in the
    // game's pass 21.
    {"qxPlayerSkin.QXS", R"(<Shader>
  <Style Name="Normal"><Technique><Pass Index="1">
    <Fragment VShader="qxSkin.vsh" PShader="qxMesh.psh"/>
  </Pass></Technique></Style>
</Shader>
)"},
    {"qxSoftSkin.QXS", NumberedPass(kScenePass, "qxMesh.vsh", "qxMesh.psh", "")},
    {"qxSoftSkin_Alpha.QXS", NumberedPass(kScenePass, "qxMesh.vsh", "qxMesh.psh", kBlended)},
    // The world's ground glows of lamps and traffic lights add light; the falling leaves' material is found
    // by its name.
    {"qxDecal.vsh", kDecalVertex},
    {"qxDecal_Add.QXS", OnePass("qxDecal.vsh", "qxSprite.psh", kSourceAlpha + " DestBlend=\"One\" ZWrite=\"0\"")},
    {"QXDYNAMIC_LEAF.QXS", kLeaves},
    // Particles: smoke and blood blend over what lies behind, flames, sparks and halos add light. Blood splats
    // on the ground blend too.
    {"qxParticle_Mod.QXS", ParticlePass("InvSrcAlpha")},
    {"qxParticle_Add.QXS", ParticlePass("One")},
    {"qxDecal_Mod.QXS", OnePass("qxDecal.vsh", "qxSprite.psh", kBlended)},
    // Car shadows carry no colour: the blob is black, as opaque as its texture. Its corners come in the order of
    // the car's wheels, whichever way that winds.
    {"qxCarShadow.vsh", kCarShadowVertex},
    {"qxCarShadow.QXS", NumberedPass(kShadowPass, "qxCarShadow.vsh", " Culling=\"None\"" + kBlended)},
    // Skid marks lie on the road after the city's pass, seen from either side; speed trails add light after
    // the particles.
    {"qxSkidMarks.vsh", kSkidMarksVertex},
    {"qxSkidMarks.QXS", NumberedPass(2, "qxSkidMarks.vsh", " Culling=\"None\"" + kBlended)},
    // The mission editor's volumes: lit, seen through and from inside, over the particles' pass.
    {"qxVolume.QXS",
     "<Shader>\n  <Style Name=\"Normal\"><Technique><Pass Index=\"4\">\n    <Fragment VShader=\"qxMesh.vsh\" "
     "PShader=\"qxMesh.psh\" Culling=\"None\"" +
         kBlended + "/>\n  </Pass></Technique></Style>\n</Shader>\n"},
    // Explosion shock waves add light with the particles, seen from either side.
    {"qxShockwave.vsh", kShockwaveVertex},
    {"qxShockwave.QXS",
     NumberedPass(4, "qxShockwave.vsh", " Culling=\"None\" ZWrite=\"0\"" + kSourceAlpha + " DestBlend=\"One\"")},
    // Bullets: a tracer's streak adds light with the particles, unlit and seen from either side; a spent shell
    // shows its texture as it stands.
    {"qxTracer.QXS",
     NumberedPass(4, "qxSky.vsh", " Culling=\"None\" ZWrite=\"0\"" + kSourceAlpha + " DestBlend=\"One\"")},
    {"qxUnlitMesh.QXS", NumberedPass(kScenePass, "qxSky.vsh", "qxMesh.psh", "")},
    {"qxSpeedTrail.vsh", kSpeedTrailVertex},
    {"qxSpeedTrail.QXS",
     NumberedPass(5, "qxSpeedTrail.vsh", " Culling=\"None\" ZWrite=\"0\"" + kSourceAlpha + " DestBlend=\"One\"")},
};

} // namespace

bool WriteSampleShaders()
{
    std::error_code error;
    std::filesystem::create_directories("Shaders", error);
    if (error)
        return false;
    for (const SampleFile& file : kFiles)
    {
        qxFileWriter out(qxString("Shaders\\") + qxString(file.name));
        if (!out.IsOpen())
            return false;
        out.Write(file.text.data(), static_cast<int32_t>(file.text.size()));
    }
    return true;
}
