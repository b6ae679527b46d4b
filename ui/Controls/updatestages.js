.pragma library

// What the update dialog shows and does in each stage of an update, as plain
// functions of its properties, so that the table is tested without a window.
// Texts come back as keys: the dialog owns the translatable texts and fills
// their placeholders; actions come back as names that the dialog carries out.
//
// Stages: "available", "downloading", "ready", "upToDate", "checkFailed",
// "downloadFailed", "installFailed" and "unavailable" (a required update that
// could not be found). Any other value is shown as "unavailable" is.

// The stages that are about one release, and so have notes and a channel tag.
function showsRelease(stage) {
    return stage === "available" || stage === "downloading" || stage === "ready"
}

// "beta", "canary" or "stable" (anything else, the empty text included).
function channelKey(channel) {
    if (channel === "beta" || channel === "canary")
        return channel
    return "stable"
}

// "updateAvailable", "updateRequired", or the stage itself for the stages
// with a title of their own.
function titleKey(stage, required) {
    switch (stage) {
    case "downloading":
    case "ready":
    case "upToDate":
    case "checkFailed":
    case "downloadFailed":
    case "installFailed":
        return stage
    default:
        return required ? "updateRequired" : "updateAvailable"
    }
}

// One of "available", "availableRequired", "downloading", "ready", "newest",
// "newer", "checkFailed", "downloadFailed", "installFailed", "unavailable".
function messageKey(stage, required, version, currentVersion) {
    switch (stage) {
    case "available":
        return required ? "availableRequired" : "available"
    case "downloading":
    case "ready":
    case "checkFailed":
    case "downloadFailed":
    case "installFailed":
        return stage
    case "upToDate":
        // Nothing newer was found: a different latest version means that the
        // running one is ahead of the channel followed now.
        return version === "" || version === currentVersion ? "newest" : "newer"
    default:
        return "unavailable"
    }
}

// "update", "restart", "ok", "tryAgain", or "" for no primary button.
function primaryKey(stage) {
    switch (stage) {
    case "available": return "update"
    case "ready": return "restart"
    case "upToDate": return "ok"
    case "downloading": return ""
    default: return "tryAgain"
    }
}

// "update", "restart", "close" or "retry".
function primaryAction(stage) {
    switch (stage) {
    case "available": return "update"
    case "ready": return "restart"
    case "upToDate": return "close"
    default: return "retry"
    }
}

// "cancelDownload", "quit", "notNow", "later", "close", or "" for no
// secondary button. The order decides where the stage and `required` meet.
function secondaryKey(stage, required) {
    if (stage === "downloading")
        return "cancelDownload"
    if (stage === "upToDate")
        return ""
    if (required)
        return "quit"
    if (stage === "available")
        return "notNow"
    if (stage === "ready")
        return "later"
    return "close"
}

// "cancel", "quit" or "close".
function secondaryAction(stage, required) {
    if (stage === "downloading")
        return "cancel"
    if (required)
        return "quit"
    return "close"
}

function tagVisible(stage, releaseChannel) {
    return showsRelease(stage) && releaseChannel !== ""
}

// The index into the theme's tag colours: orange for canary builds, purple
// for every other channel.
function tagColorIndex(releaseChannel) {
    return releaseChannel === "canary" ? 2 : 1
}

// The frame's width class: only "up to date" is a short note.
function frameSize(stage) {
    return stage === "upToDate" ? "narrow" : "normal"
}

// The downloaded fraction, 0 to 1. An unknown size, negative counts and
// anything that is not a finite number show as nothing downloaded, so the
// bar never leaves its track and the percentage never reads "NaN%".
function progress(downloadedBytes, downloadSize) {
    if (!(downloadSize > 0))
        return 0
    const quotient = downloadedBytes / downloadSize
    if (!isFinite(quotient))
        return 0
    return Math.max(0, Math.min(1, quotient))
}

// The whole percent reached: 99 until the download is complete.
function percent(progressValue) {
    return Math.floor(progressValue * 100)
}

// The byte count in decimal megabytes, with one decimal in the given locale.
function megabytes(bytes, locale) {
    return Number(bytes / 1000000).toLocaleString(locale, "f", 1)
}

// The style sheet put in front of the notes: headings as strong labels, and
// lists without the rich-text engine's own indentation. Built from the theme's
// tokens: { headingFamily, headingSize, xxs, xs, s, m }.
function notesStyle(tokens) {
    return "<style>"
        + "h1, h2, h3, h4 { font-family: \"" + tokens.headingFamily + "\"; font-size: " + tokens.headingSize
        + "px; font-weight: 600; margin-top: 0px; margin-bottom: " + tokens.xs + "px; }"
        + "p, ul, ol { margin-top: 0px; margin-bottom: " + tokens.s + "px; }"
        + "ul, ol { -qt-list-indent: 0; }"
        + "li { margin-left: " + tokens.m + "px; margin-bottom: " + tokens.xxs + "px; }"
        + "</style>"
}
