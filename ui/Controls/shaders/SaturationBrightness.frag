#version 440
// The saturation-brightness area at one hue: saturation grows to the right,
// value falls downwards. The top corners are rounded over the background
// colour with a soft 4 px edge; the bottom band stays square, since the hue
// bar continues the shape under it.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float hue;
    float radius;
    vec2 rectSize;
    vec4 backgroundColor;
};

vec3 hsv2rgb(vec3 c)
{
    vec4 K = vec4(1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0);
    vec3 p = abs(fract(c.xxx + K.xyz) * 6.0 - K.www);
    return c.z * mix(K.xxx, clamp(p - K.xxx, 0.0, 1.0), c.y);
}

// How far p lies beyond a rounded box of the given half size and corner
// radius (negative inside). Only the corners' arcs matter: every point inside
// the box counts as fully inside, so the straight edges stay crisp.
float roundedBox(vec2 p, vec2 halfSize, float r)
{
    vec2 q = abs(p) - halfSize + vec2(r);
    return length(max(q, 0.0)) - r;
}

void main()
{
    float s = clamp(qt_TexCoord0.x, 0.0, 1.0);
    float v = clamp(1.0 - qt_TexCoord0.y, 0.0, 1.0);
    vec4 area = vec4(hsv2rgb(vec3(hue, s, v)), 1.0);

    vec2 pos = qt_TexCoord0 * rectSize;
    vec4 result = area;
    if (pos.y < rectSize.y - radius) {
        float d = roundedBox(pos - rectSize * 0.5, rectSize * 0.5, radius);
        // Beyond a top corner's arc the colour fades to the background over
        // 4 px (twice an edge softness of 2).
        float inside = 1.0 - smoothstep(0.0, 4.0, d);
        result = mix(backgroundColor, area, inside);
    }
    fragColor = result * qt_Opacity;
}
