.pragma library

// Qt's Image multiplies `sourceSize` by the window's device pixel ratio
// itself, rounding to the nearest pixel: the logical side to ask for so that
// an image is decoded at `physical` device pixels (the least above it where
// the ratio allows no exact one).
function logicalSide(physical, ratio) {
    const r = ratio > 0 ? ratio : 1
    if (!(physical > 0))
        return 0
    return Math.max(1, Math.ceil((physical - 0.5) / r))
}
