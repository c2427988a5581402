// Replays the fuzz targets' seed corpora without libFuzzer, so every build
// (and its sanitizers) runs each seed through the parsers on `make test`.
// All targets live in one binary (one link instead of one per target): each
// target's entry point is renamed at compile time and listed in
// fuzz_targets.inc, which the build writes.
// Arguments: the target's name, then files or folders of seeds; folders are
// read one level deep.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#define QUARN_FUZZ_TARGET(name) \
  extern "C" int quarn_fuzz_##name(const std::uint8_t* data, std::size_t size);
#include "fuzz_targets.inc"
#undef QUARN_FUZZ_TARGET

namespace {

using TestOneInput = int (*)(const std::uint8_t*, std::size_t);

struct Target {
  std::string_view name;
  TestOneInput run;
};

#define QUARN_FUZZ_TARGET(name) Target{#name, quarn_fuzz_##name},
constexpr Target targets[] = {
#include "fuzz_targets.inc"
};
#undef QUARN_FUZZ_TARGET

int replay(TestOneInput run, const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TestOneInput run = nullptr;
  if (argc > 1) {
    for (const Target& target : targets) {
      if (target.name == argv[1]) run = target.run;
    }
  }
  if (run == nullptr) {
    std::fprintf(stderr, "usage: %s TARGET [SEED...]; targets:", argv[0]);
    for (const Target& target : targets) {
      std::fprintf(stderr, " %.*s", static_cast<int>(target.name.size()), target.name.data());
    }
    std::fprintf(stderr, "\n");
    return 2;
  }
  int failures = 0;
  int replayed = 0;
  for (int i = 2; i < argc; ++i) {
    std::filesystem::path path(argv[i]);
    std::vector<std::filesystem::path> seeds;
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path))
        if (entry.is_regular_file()) seeds.push_back(entry.path());
    } else {
      seeds.push_back(path);
    }
    for (const auto& seed : seeds) {
      failures += replay(run, seed);
      ++replayed;
    }
  }
  // The empty input is always a case worth surviving.
  static const std::uint8_t empty = 0;
  run(&empty, 0);
  std::printf("replayed %d seeds\n", replayed);
  return failures == 0 ? 0 : 1;
}
