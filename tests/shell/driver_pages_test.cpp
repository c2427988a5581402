#include "shell/driver_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn {
namespace {

struct FileCase {
  const char* name;
  const char* path;
  bool driver;
};

class DriverFile : public testing::TestWithParam<FileCase> {};

TEST_P(DriverFile, IsToldFromTheOtherLibraries) {
  EXPECT_EQ(graphics_driver_file(GetParam().path), GetParam().driver);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DriverFile,
    testing::Values(
        FileCase{"dri_driver", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", true},
        FileCase{"llvm", "/usr/lib/x86_64-linux-gnu/libLLVM-15.so.1", true},
        FileCase{"shared_gallium", "/usr/lib/x86_64-linux-gnu/libgallium-24.2.so", true},
        FileCase{"engine_is_not", "/usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0", false},
        FileCase{"egl_dispatch_is_not", "/usr/lib/x86_64-linux-gnu/libEGL_mesa.so.0", false},
        FileCase{"other_file_in_a_dri_folder", "/home/ada/dri/notes.txt", false},
        FileCase{"folder_only_ending_in_dri", "/opt/hydri/libx.so", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

ElfW(Phdr) segment(ElfW(Word) type, ElfW(Word) flags, ElfW(Addr) address, ElfW(Xword) size) {
  ElfW(Phdr) header{};
  header.p_type = type;
  header.p_flags = flags;
  header.p_vaddr = address;
  header.p_memsz = size;
  return header;
}

// The layout of a library linked with separate code: headers and relocation
// records, code, read-only data, then the writable segment whose first part
// is made read-only once relocated.
TEST(UnwrittenPages, TheSegmentsMappedWithoutWriteAccess) {
  const std::uintptr_t base = 0x7f0000000000;
  const ElfW(Phdr) headers[] = {
      segment(PT_PHDR, PF_R, 0x40, 0x2a0),
      segment(PT_LOAD, PF_R, 0x0, 0x707db8),
      segment(PT_LOAD, PF_R | PF_X, 0x708000, 0x36abf09),
      segment(PT_LOAD, PF_R, 0x3db4000, 0x1000),
      segment(PT_LOAD, PF_R | PF_W, 0x3db5a20, 0x862a60),
      segment(PT_GNU_RELRO, PF_R, 0x3db5a20, 0x8155f0),
      segment(PT_DYNAMIC, PF_R | PF_W, 0x45c0000, 0x200),
  };
  EXPECT_EQ(unwritten_pages(base, headers, 0x1000),
            (std::vector<PageRange>{{base, base + 0x707000},
                                    {base + 0x708000, base + 0x3db3000},
                                    {base + 0x3db4000, base + 0x3db5000}}));
}

// A page holding the end of one segment and the start of the next (linked
// without page alignment) is left to the process; so is a segment within
// one page.
TEST(UnwrittenPages, SharedPagesAreLeftOut) {
  const ElfW(Phdr) headers[] = {
      segment(PT_LOAD, PF_R | PF_X, 0x0, 0x677bcd8),
      segment(PT_LOAD, PF_R, 0x677c100, 0x800),
  };
  EXPECT_EQ(unwritten_pages(0x10000000, headers, 0x1000),
            (std::vector<PageRange>{{0x10000000, 0x10000000 + 0x677b000}}));
  EXPECT_TRUE(unwritten_pages(0, {}, 0x1000).empty());
}

}  // namespace
}  // namespace quarn
