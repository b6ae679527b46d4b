#version 440

// A selection or highlight laid over a PDF page: the page under the
// rectangle, put over white, is multiplied by the colour (light reading
// themes, like a marker) or screened with it (dark themes, which would
// otherwise darken inverted text further); `screen` mixes the two.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 overlayColor;
    float screen;
} ubuf;

layout(binding = 1) uniform sampler2D source;

void main()
{
    vec4 s = texture(source, qt_TexCoord0);
    float a = s.a;
    s.a = 1.0;
    s = mix(vec4(1.0), s, a);
    vec4 multiplied = ubuf.overlayColor * s;
    vec4 screened = vec4(1.0) - (vec4(1.0) - ubuf.overlayColor) * (vec4(1.0) - s);
    fragColor = mix(multiplied, screened, ubuf.screen) * ubuf.qt_Opacity;
}
