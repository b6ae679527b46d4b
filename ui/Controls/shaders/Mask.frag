#version 440
// Draws the source through the alpha of a mask of the same extent. Mask
// alphas below the threshold hide the source; the spread widens the step at
// the threshold into a smooth ramp, so an anti-aliased mask edge stays soft.
// The ramp runs from threshold * (1 + spread) - spread to just above
// threshold * (1 + spread): with threshold 0.5 and spread 1 it is the whole
// range 0 to 1, with spread 0 a hard cut at the threshold.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float maskThresholdMin;
    float maskSpreadAtMin;
};

layout(binding = 1) uniform sampler2D source;
layout(binding = 2) uniform sampler2D maskSource;

void main()
{
    float m = texture(maskSource, qt_TexCoord0).a;
    float edge = maskThresholdMin * (1.0 + maskSpreadAtMin);
    float keep = smoothstep(edge - maskSpreadAtMin, edge + 0.001, m);
    fragColor = texture(source, qt_TexCoord0) * keep * qt_Opacity;
}
