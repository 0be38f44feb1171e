#pragma once

// Lets go of what the process holds resident and does not need while it
// waits: the heap's free pages, and the pages of its code and read-only data
// (the program's and its libraries') that start-up or a wake touched. The
// kernel maps a file's pages in runs of sixteen around each one used, so
// these stay resident long after. They come back from the page cache, one
// run at a time, when something uses them again. Only segments the loader
// never writes are let go of: relocated data made read-only afterwards
// holds pages of its own, which would be lost.
//
// Nothing here opens a file or asks the kernel for more than madvise(2) and
// brk(2), so the sandboxed shadow may call it too.
namespace zcg::terminal {

void ShedCleanPages();

}  // namespace zcg::terminal
