// The state the reader page's parts share, in one place: what the page
// knows of the bridge, of the book's layout (in pages or scrolled, its
// direction), of page slides, of the reader's own scrolls and of what an
// assistive technology is told. Each part keeps to itself what no other
// part uses. This file is joined first, so that every part finds these
// declared; each is given a plain value here and set by the parts.

// Of the page's basics:
// The program's bridge (jsBridge over the web channel), once the channel is up; null before.
var qtBridge = null;
// A reflowable book in pages whose pages go right to left (scrollLeft counts down from 0).
var pagesRightToLeft = false;
// The number of the page's latest word to the view on where it stands (a
// report of a scroll or an answer to a job): each is numbered above the one
// before, so that the view keeps to the latest however the two ways they
// come by overtake each other.
var scrollStamp = 0;
// Which page gave them: a number of this page's own, told the view as the
// page comes up, so that the words of a page gone are known from this one's.
var scrollPage = 1 + Math.floor(Math.random() * 2147483647);
// Scrolls of the page's own in flight: not reported as the reader's.
var skipUpdatingReadingPosition = false;
// The rows of fixed-layout spreads the view gave the page (null when it gave none).
var fixedSpreadRows = null;
// Scrolled one document at a time, the page ending where the document ends.
var scrollsPerDocument = false;
// A scrolled book whose pages go right to left: a wide chapter is read from its right end.
var scrolledRightToLeft = false;
// The book is scrolled rather than in pages.
var scrolled = false;
// How long a page slide takes, in milliseconds.
var pageSlideDuration = 300;
// The page slide under way, or null.
var pageSlide = null;
// Pages asked for past where the slide could go, to slide once more is there (negative: back).
var pendingPages = 0;
// Whether pages are sliding now.
var pagesSliding = false;
// The clock slides are timed by; tests put a controlled one in its place.
var pageSlideClock = { now: function () { return performance.now(); } };

// Of What screen readers are told:
// Whether an assistive technology reads the program (the program says so).
var assistiveTechnology = false;
// Per chapter frame: the elements hidden here, each with its own aria-hidden from before.
var assistiveMarks = new Map();
// The timer of the next marking of what an assistive technology is told, or 0.
var assistiveMarksTimer = 0;
// The namespace of the page text's elements in a chapter's document.
var XHTML_NAMESPACE = 'http://www.w3.org/1999/xhtml';
// The class of the page text's box in a chapter's document (the chapter's
// own scripts measure the chapter without it, by the same name).
var PAGE_TEXT_CLASS = 'plm-page-text';
