#pragma once

// Lets go of the pages of the program's read-only file mappings (its code
// and its libraries') that start-up or a wake touched and the relay does
// not need: the kernel maps a file's pages in runs of sixteen around each
// one used, so these stay resident long after. They come back from the page
// cache, one run at a time, when something uses them again. Mappings that
// hold pages of their own (relocated data made read-only) are left alone.
namespace zcg::terminal {

void ShedCleanPages();

}  // namespace zcg::terminal
