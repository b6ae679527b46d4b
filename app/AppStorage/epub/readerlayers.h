#pragma once

// The reader keeps a book's scripts away from the program by several layers,
// each of which holds alone, and a book's weight by two (what is served is
// counted, what the engine holds is watched): the engine runs no script of a book's frames
// (they are sandboxed), the reader's own scripts and bridge live in a script
// world of their own, and the documents served carry a script policy. Tests
// take layers out, one at a time, to show that the others still hold; the
// program never does. Set before the first page is shown.
class ReaderLayers
{
public:
    enum Layer {
        // The script policy and the neutralised style-sheet instructions
        // placed in every document the book serves.
        BytePolicy = 0x1,
        // Every document of the book in frames sandboxed without scripts.
        Sandbox = 0x2,
        // The reader's scripts and bridge in the application's script world
        // rather than the page's own.
        IsolatedWorld = 0x4,
        // The engine's own refusals: no WebRTC traffic, no service workers
        // for the book scheme.
        EngineSwitches = 0x8,
        // The budget of what the book scheme serves of one book: the bytes
        // of its entries and the pixels its pictures declare, counted
        // before they are read.
        ServedBudget = 0x10,
        // The watch over what each book's web processes take (memory and
        // busy time), which ends a renderer past the book's bound.
        ProcessWatch = 0x20,
        // The depth scan that refuses a document nested past the bound
        // before any parser sees it; taken out, every document scans as
        // shallow, and what the chapter-text parser bounds of its own
        // work (its arena, the tree it measures) is left to hold alone.
        DepthScan = 0x40,
        // What makes the engine's compositor draw boxes into surfaces of
        // their own, left out of the styles a book serves.
        SurfaceStyles = 0x80,
        // The reader's first style layer over what the compositor draws
        // apart (Paperloom-guard.css, linked first in every document the
        // book serves) and the reader's check of what the engine computed,
        // which runs where that sheet is linked.
        StyleGuard = 0x100,
        // Motion the engine makes by itself, which no style reaches: the
        // elements that make it (a marquee) renamed in every document the
        // book serves (epubenginemotion.cpp).
        EngineMotion = 0x200,
        // Text drawn without subpixel antialiasing, which the engine's
        // compositor would keep on layers of its own rather than merge
        // into a translucent one (readerchromiumflags.h).
        GreyText = 0x400,
    };

    static bool holds(Layer layer) { return !(s_takenOut & layer); }
    // The script world of the reader's own scripts, of the bridge's channel
    // and of every script the program runs in the page: the engine's
    // application world (1), or the page's main world (0) once the isolated
    // world is taken out. Given as the engine's numbers, so that the
    // controller needs no web engine to know it (ReaderPageScripts holds
    // them to the engine's own names).
    static unsigned scriptWorld() { return holds(IsolatedWorld) ? 1u : 0u; }
    static void takeOutForTests(int layers) { s_takenOut = layers; }

private:
    static int s_takenOut;
};
