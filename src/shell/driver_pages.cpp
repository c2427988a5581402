/*
 * Recognises GL driver files by path alone and works out, from program headers, which whole pages
 * of a loaded object lack write access.
 */
#include "shell/driver_pages.h"

namespace quarn {

bool graphics_driver_file(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string_view folder = slash == std::string_view::npos ? "" : path.substr(0, slash);
  if (folder.ends_with("/dri") && name.ends_with(".so")) return true;
  return name.starts_with("libgallium") || name.starts_with("libLLVM");
}

std::vector<PageRange> unwritten_pages(std::uintptr_t base, std::span<const ElfW(Phdr)> headers,
                                       std::size_t page_size) {
  std::vector<PageRange> pages;
  for (const ElfW(Phdr) & header : headers) {
    if (header.p_type != PT_LOAD || (header.p_flags & PF_W) != 0) continue;
    std::uintptr_t start = base + header.p_vaddr;
    std::uintptr_t end = start + header.p_memsz;
    // Rounding inward drops shared edge pages: with 4096-byte pages, 0x1234 to 0x3800 becomes
    // 0x2000 to 0x3000, and a segment inside one page yields nothing.
    start = (start + page_size - 1) / page_size * page_size;
    end = end / page_size * page_size;
    if (end > start) pages.push_back({start, end});
  }
  return pages;
}

}  // namespace quarn
