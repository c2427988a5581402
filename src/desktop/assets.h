// The interface's files, compiled into the program as brotli streams and
// found by path through a perfect hash (SipHash-1-3, 128-bit output, keys 0
// and the table's key). The shell serves them from memory under its own
// scheme; the generator under tools/ builds the table with the same code.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "http/url.h"  // percent_decode

namespace quarn {

struct AssetEntry {
  std::string_view path;
  std::span<const std::uint8_t> data;  // brotli stream
};

struct AssetDisplacement {
  std::uint32_t d1;
  std::uint32_t d2;
};

struct AssetTable {
  std::uint64_t key = 0;
  std::span<const AssetDisplacement> displacements;
  std::span<const AssetEntry> entries;
  // "'sha256-...='" of every script, for the content-security policy.
  std::span<const std::string_view> script_hashes;
};

struct SipHash128 {
  std::uint64_t h1;
  std::uint64_t h2;
};
SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view bytes);
// The reference variant, for checking the shared rounds against its vectors.
SipHash128 siphash24_128(std::uint64_t k0, std::uint64_t k1, std::string_view bytes);

// Index of the entry a path hashes to, given the table's key and pairs.
std::size_t asset_slot(std::uint64_t key, std::span<const AssetDisplacement> displacements,
                       std::size_t entry_count, std::string_view path);

// Exact lookup: the entry with this path, or null.
const AssetEntry* find_asset(const AssetTable& table, std::string_view path);

// Best compression; empty only when the encoder fails.
std::string brotli_compress(std::string_view data);
std::expected<std::string, std::string> brotli_decompress(std::span<const std::uint8_t> data);

// Content type by the path's extension ("text/javascript" for scripts: module
// scripts of any other type are refused).
std::string_view asset_content_type(std::string_view path);

struct ServedAsset {
  std::string path;  // the table path that answered
  std::string content;
  std::string_view content_type;
};

// A requested URL path to the asset that answers it: one trailing "/" off,
// percent-decoded, empty means index.html; then the exact key, key + ".html",
// key + "/index.html", and finally "/index.html". Fails only when the table
// has no "/index.html" or an entry does not decompress.
std::expected<ServedAsset, std::string> serve_asset(const AssetTable& table,
                                                    std::string_view request_path);

// The build's side: a key and displacement pairs under which every path
// lands on its own slot, with `order[slot]` the index of the path there.
struct PerfectHash {
  std::uint64_t key = 0;
  std::vector<AssetDisplacement> displacements;
  std::vector<std::size_t> order;
};
std::optional<PerfectHash> build_perfect_hash(const std::vector<std::string>& paths,
                                              std::uint64_t seed);

}  // namespace quarn
