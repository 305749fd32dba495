// The program pair the device's allocation test and its benchmark draw their objects with: a textured quad
// placed by vs_c[0] (scale xy, offset zw), tinted by ps_c[0] and dimmed by a bool constant, as the translator
// gives one (an ivec4 array named qx_k_<constant>).
#pragma once

inline constexpr const char* kPlacedQuadVertexSource = R"(
layout(location = 0) in vec3 position;
layout(location = 8) in vec2 uv;
uniform vec4 vs_c[8];
out vec2 texcoord;
void main()
{
    texcoord = uv;
    gl_Position = qx_FixClip(vec4(position.xy * vs_c[0].xy + vs_c[0].zw, position.z, 1.0));
}
)";

inline constexpr const char* kPlacedQuadFragmentSource = R"(
in vec2 texcoord;
uniform sampler2D s0;
uniform vec4 ps_c[4];
uniform ivec4 qx_k_Bright[1];
out vec4 result;
void main()
{
    result = texture(s0, texcoord) * ps_c[0] * (qx_k_Bright[0].x != 0 ? 1.0 : 0.5);
}
)";
