// The graphics driver's pages in a web process that draws without
// compositing. WebKit opens an EGL display in every web process, so the
// system's GL driver is loaded there even when nothing is drawn with it;
// under software rendering that is Mesa with LLVM, whose loading alone
// leaves about 20 MiB of the files' pages mapped in the process (the
// loader's relocation records, the libraries' start-up code). The segments
// the loader maps without write access hold only the file's bytes: taken
// out of the process, they come back from the file if they are ever read
// again.
#pragma once

#include <link.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quarn {

struct PageRange {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  bool operator==(const PageRange&) const = default;
};

// Whether a loaded file is part of the GL driver: a library from a DRI
// driver folder, Mesa's shared driver library, or the LLVM it compiles with.
bool graphics_driver_file(std::string_view path);

// The whole pages of a loaded object's segments that are mapped without
// write access, for an object loaded at `base` with these program headers.
// Pages a segment shares with its neighbours are left out. The relocated
// data made read-only after loading sits in a writable segment and is never
// among them.
std::vector<PageRange> unwritten_pages(std::uintptr_t base, std::span<const ElfW(Phdr)> headers,
                                       std::size_t page_size);

}  // namespace quarn
