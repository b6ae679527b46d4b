.pragma library

// Contrast between colours as screen-reader guidelines reckon it: the ratio
// of the relative luminances of two opaque sRGB colours, from 1 to 21.

function channel(value) {
    return value <= 0.04045 ? value / 12.92 : Math.pow((value + 0.055) / 1.055, 2.4)
}

function luminance(color) {
    return 0.2126 * channel(color.r) + 0.7152 * channel(color.g) + 0.0722 * channel(color.b)
}

function ratio(a, b) {
    const la = luminance(a)
    const lb = luminance(b)
    return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
}

// `color` laid over the opaque `background` by its own opacity.
function over(color, background) {
    const a = color.a
    return Qt.rgba(color.r * a + background.r * (1 - a), color.g * a + background.g * (1 - a),
                   color.b * a + background.b * (1 - a), 1)
}

// The least contrast of `color` against any of `backgrounds`.
function least(color, backgrounds) {
    let lowest = Infinity
    for (const background of backgrounds)
        lowest = Math.min(lowest, ratio(color, background))
    return lowest
}

// A colour for a keyboard focus ring that stands out by `wanted` from every
// one of `backgrounds`: `color` itself where it does, else `color` taken
// step by step towards black on light backgrounds (towards white on dark
// ones) until it does. The ring keeps its hue as far as it can.
function standingOut(color, backgrounds, wanted) {
    if (least(color, backgrounds) >= wanted)
        return color
    let darkest = 1
    for (const background of backgrounds)
        darkest = Math.min(darkest, luminance(background))
    let brightest = 0
    for (const background of backgrounds)
        brightest = Math.max(brightest, luminance(background))
    // Light backgrounds take a darker ring; the middle luminance (0.18) is
    // where black and white stand out equally.
    const towards = Math.sqrt((darkest + 0.05) * (brightest + 0.05)) - 0.05 > 0.18 ? 0 : 1
    // Each step on the 8-bit channels it is drawn with.
    const eight = value => Math.round(value * 255) / 255
    for (let step = 1; step <= 20; ++step) {
        const t = step / 20
        const mixed = Qt.rgba(eight(color.r + (towards - color.r) * t), eight(color.g + (towards - color.g) * t),
                              eight(color.b + (towards - color.b) * t), 1)
        if (least(mixed, backgrounds) >= wanted)
            return mixed
    }
    return towards === 0 ? Qt.rgba(0, 0, 0, 1) : Qt.rgba(1, 1, 1, 1)
}

// The shade of `color` nearest to it that stands out by `wanted` from the
// opaque `background`: `color` itself where it does, else the same hue and
// saturation with its lightness moved the least, up or down, that reaches
// the ratio on the 8-bit channels it is drawn with. Where neither way
// reaches it, black or white, whichever stands out more. Reading themes are
// resolved in bindings, again and again for the same few papers: each
// answer is kept.
const readableShades = {}

function nearestReadable(color, background, wanted) {
    const start = Qt.rgba(color.r, color.g, color.b, 1)
    if (ratio(start, background) >= wanted)
        return start
    const asked = [start, Qt.rgba(background.r, background.g, background.b, 1), wanted].join(" ")
    if (readableShades[asked] === undefined)
        readableShades[asked] = shadeReaching(start, background, wanted)
    return readableShades[asked]
}

function shadeReaching(start, background, wanted) {
    const hue = Math.max(0, start.hslHue)
    const saturation = start.hslSaturation
    const lightness = start.hslLightness
    // Channels as they are drawn: each rounded to one of 256 steps.
    const drawn = l => {
        const c = Qt.hsla(hue, saturation, Math.min(1, Math.max(0, l)), 1)
        return Qt.rgba(Math.round(c.r * 255) / 255, Math.round(c.g * 255) / 255, Math.round(c.b * 255) / 255, 1)
    }
    // The first lightness in steps of a thousandth away from the colour's
    // own, each way, that reaches the ratio once drawn.
    const steps = 1000
    let best = null
    let moved = Infinity
    for (const way of [-1, 1]) {
        for (let step = 1; step <= steps; ++step) {
            const l = lightness + way * step / steps
            if (l < 0 || l > 1)
                break
            const shade = drawn(l)
            if (ratio(shade, background) >= wanted) {
                if (step < moved) {
                    moved = step
                    best = shade
                }
                break
            }
        }
    }
    if (best !== null)
        return best
    const black = Qt.rgba(0, 0, 0, 1)
    const white = Qt.rgba(1, 1, 1, 1)
    return ratio(black, background) >= ratio(white, background) ? black : white
}
