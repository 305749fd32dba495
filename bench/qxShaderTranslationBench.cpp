// Material load cost: translating a skinned, lit vertex program and a textured, fogged pixel program from
// HLSL to GLSL (what every new program costs at load), in this process and through the shader helper process
// the game translates in, against finding the pair in the in-memory cache.
#include "render/qxHLSLTranslator.h"
#include "render/qxShaderHelperProcess.h"
#include "render/qxShaderTranslator.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

const char* const kVertex = R"(
float4x4 WorldArray[24]; float4x4 View; float4x4 Proj;
float3 LightDir[3]; float4 LightDiffuse[3]; float4 LightAmbient;
float FogNear; float InvFogRange;
struct VOut { float4 Pos : POSITION; float2 Tex : TEXCOORD0; float4 Col : COLOR0; float Fog : TEXCOORD1; };
VOut main(float3 pos : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0, float4 bone : BLENDINDICES)
{
    VOut o;
    float4x4 world = WorldArray[(int)bone.x];
    float4 w = mul(float4(pos, 1), world);
    float3 normal = normalize(mul(n, (float3x3)world));
    float4 v = mul(w, View);
    o.Pos = mul(v, Proj);
    o.Tex = uv;
    float4 light = LightAmbient;
    for (int i = 0; i < 3; ++i)
        light += LightDiffuse[i] * saturate(dot(normal, LightDir[i]));
    o.Col = light;
    o.Fog = saturate((v.z - FogNear) * InvFogRange);
    return o;
}
)";

const char* const kPixel = R"(
#define COMPILE_TARGET ps_2_0
sampler2D Tex0; sampler2D ShininessTex; float4 FogColor;
float4 main(float2 t : TEXCOORD0, float4 c : COLOR0, float fog : TEXCOORD1) : COLOR
{
    float4 base = tex2D(Tex0, t) * c;
    base.rgb += tex2D(ShininessTex, t).rgb * 0.25;
    base.rgb = lerp(base.rgb, FogColor.rgb, fog);
    return base;
}
)";

void TranslatePair(benchmark::State& state)
{
    std::string error;
    for (auto _ : state)
    {
        auto vertex = qxHLSLTranslator::TranslateUncached(qxShaderStage::Vertex, kVertex, {}, nullptr, error);
        auto pixel = qxHLSLTranslator::TranslateUncached(qxShaderStage::Pixel, kPixel, {}, nullptr, error);
        if (vertex == nullptr || pixel == nullptr)
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(vertex);
        benchmark::DoNotOptimize(pixel);
    }
    state.SetLabel("vertex + pixel program, uncached");
}
BENCHMARK(TranslatePair)->Unit(benchmark::kMillisecond);

// The same pair through a helper that has already translated its first program (the game starts it once and
// it readies its compiler while the game starts up); compare with TranslatePair.
void HelperPair(benchmark::State& state)
{
    qxShaderHelperProcess helper(MORVANE_SHADER_HELPER, 60000);
    std::shared_ptr<const qxTranslatedShader> vertex;
    std::shared_ptr<const qxTranslatedShader> pixel;
    std::string error;
    helper.Translate(qxShaderStage::Pixel, kPixel, {}, nullptr, pixel, error);
    for (auto _ : state)
    {
        const auto a = helper.Translate(qxShaderStage::Vertex, kVertex, {}, nullptr, vertex, error);
        const auto b = helper.Translate(qxShaderStage::Pixel, kPixel, {}, nullptr, pixel, error);
        if (a != qxShaderHelperProcess::Outcome::Translated || b != qxShaderHelperProcess::Outcome::Translated)
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(vertex);
        benchmark::DoNotOptimize(pixel);
    }
    if (helper.GetStartCount() != 1)
        state.SkipWithError("the helper was restarted");
    state.SetLabel("vertex + pixel program, uncached, through the shader helper process");
}
BENCHMARK(HelperPair)->Unit(benchmark::kMillisecond);

void CachedPair(benchmark::State& state)
{
    qxShaderTranslator translator;
    std::string error;
    const qxHLSLTranslator::Defines defines{{"SKINNED", "1"}, {"FOG", "1"}};
    translator.Translate(qxShaderStage::Vertex, kVertex, defines, nullptr, error);
    translator.Translate(qxShaderStage::Pixel, kPixel, defines, nullptr, error);
    for (auto _ : state)
    {
        auto vertex = translator.Translate(qxShaderStage::Vertex, kVertex, defines, nullptr, error);
        auto pixel = translator.Translate(qxShaderStage::Pixel, kPixel, defines, nullptr, error);
        benchmark::DoNotOptimize(vertex);
        benchmark::DoNotOptimize(pixel);
    }
    state.SetLabel("vertex + pixel program, from the in-memory cache");
}
BENCHMARK(CachedPair)->Unit(benchmark::kMicrosecond);

} // namespace
