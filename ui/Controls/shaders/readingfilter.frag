#version 440

// The reading filter laid over PDF pages: sepia, inversion, contrast and
// brightness on the straight colour; alpha is kept as it is.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float sepia;
    float invert;
    float contrast;
    float brightness;
} ubuf;

layout(binding = 1) uniform sampler2D source;

void main()
{
    vec4 t = texture(source, qt_TexCoord0);
    vec3 c = t.a > 0.0 ? t.rgb / t.a : vec3(0.0);
    vec3 s = vec3(dot(c, vec3(0.393, 0.769, 0.189)),
                  dot(c, vec3(0.349, 0.686, 0.168)),
                  dot(c, vec3(0.272, 0.534, 0.131)));
    c = clamp(mix(c, s, ubuf.sepia), 0.0, 1.0);
    c = mix(c, vec3(1.0) - c, ubuf.invert);
    c = clamp((c - 0.5) * ubuf.contrast + 0.5, 0.0, 1.0);
    c = clamp(c * ubuf.brightness, 0.0, 1.0);
    fragColor = vec4(c * t.a, t.a) * ubuf.qt_Opacity;
}
