#version 440

// The soft shadow of a rounded rectangle, worked out per pixel from its
// distance to the rectangle's edge, as a blur would leave it: the shadow's
// colour from `fade` pixels inside the edge, half of it on the edge, nothing
// `fade` pixels beyond it. The item is the rectangle grown by `fade` on
// every side.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 color;
    float itemWidth;
    float itemHeight;
    float radius;
    float fade;
} ubuf;

void main()
{
    vec2 itemSize = vec2(ubuf.itemWidth, ubuf.itemHeight);
    vec2 half_ = itemSize * 0.5;
    vec2 p = abs(qt_TexCoord0 * itemSize - half_);
    // The rectangle's half size less its corner, and the distance to its
    // rounded edge (negative inside).
    vec2 inner = max(half_ - vec2(ubuf.fade + ubuf.radius), vec2(0.0));
    vec2 q = p - inner;
    float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - ubuf.radius;
    float fade = max(ubuf.fade, 0.001);
    float alpha = 1.0 - smoothstep(-fade, fade, d);
    fragColor = ubuf.color * (alpha * ubuf.qt_Opacity);
}
