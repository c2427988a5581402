/*
 * Builds and reads a table of brotli-compressed files keyed by path. build_perfect_hash searches
 * for a key and displacement pairs, and find_asset repeats the same computation through
 * path_hashes and slot_of, so a change to either breaks lookups in tables built before it.
 * serve_asset turns a request path into a table key, tries its fallbacks, decompresses the entry
 * found and adds a content type. No state is kept between calls.
 */
#include "desktop/assets.h"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "core/logger.h"
#include "core/text.h"

namespace quarn {
namespace {

// Needs b between 1 and 63, since a shift by 64 is undefined.
std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// The four words of SipHash state. The additions wrap modulo 2^64, and the order of the steps is
// part of the algorithm.
struct SipState {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
};

struct Hashes {
  std::uint32_t g, f1, f2;
};

// Splits the hash into three 32-bit numbers: g picks the displacement pair, f1 and f2 pick the
// slot. The upper half of h2 goes unused.
Hashes path_hashes(std::uint64_t key, std::string_view path) {
  SipHash128 hash = siphash13_128(0, key, path);
  return {static_cast<std::uint32_t>(hash.h1 >> 32), static_cast<std::uint32_t>(hash.h1),
          static_cast<std::uint32_t>(hash.h2)};
}

// With f1 = 10, f2 = 4, the pair {2, 1} and 7 entries, the index is 1 + 20 + 4 = 25 and the slot
// is 25 % 7 = 4.
std::size_t slot_of(const Hashes& hashes, const AssetDisplacement& pair, std::size_t count) {
  std::uint32_t index = pair.d2 + hashes.f1 * pair.d1 + hashes.f2;  // wraps modulo 2^32
  return index % count;
}

constexpr std::size_t paths_per_displacement = 5;

}  // namespace

// SipHash with the round counts as parameters, so both variants run the same code. The 0xee and
// 0xdd constants belong to the 128-bit form; without them the results would no longer match it.
template <int CompressionRounds, int FinalRounds>
SipHash128 siphash_128(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) {
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  s.v1 ^= 0xee;
  // Whole 8-byte blocks come first: 20 bytes give full = 16, and the other 4 go into the last
  // block.
  std::size_t full = bytes.size() / 8 * 8;
  for (std::size_t at = 0; at < full; at += 8) {
    std::uint64_t m = 0;
    // Assembles the block in little-endian order whatever the host's byte order; the cast to
    // unsigned char keeps bytes from 0x80 up from being sign-extended.
    for (int i = 0; i < 8; ++i)
      m |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    s.v3 ^= m;
    for (int r = 0; r < CompressionRounds; ++r) s.round();
    s.v0 ^= m;
  }
  // The length modulo 256 takes the top byte. At most 7 bytes remain, so their shifts end at 48
  // and never reach it.
  std::uint64_t last = static_cast<std::uint64_t>(bytes.size() & 0xff) << 56;
  for (std::size_t i = full; i < bytes.size(); ++i)
    last |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * (i - full));
  s.v3 ^= last;
  for (int r = 0; r < CompressionRounds; ++r) s.round();
  s.v0 ^= last;
  s.v2 ^= 0xee;
  for (int r = 0; r < FinalRounds; ++r) s.round();
  std::uint64_t h1 = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  s.v1 ^= 0xdd;
  for (int r = 0; r < FinalRounds; ++r) s.round();
  std::uint64_t h2 = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  return {h1, h2};
}

SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) {
  return siphash_128<1, 3>(k0, k1, bytes);
}

SipHash128 siphash24_128(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) {
  return siphash_128<2, 4>(k0, k1, bytes);
}

// Both the displacements and the entry count must be non-zero, as each is a divisor here;
// find_asset checks this before calling.
std::size_t asset_slot(std::uint64_t key, std::span<const AssetDisplacement> displacements,
                       std::size_t entry_count, std::string_view path) {
  Hashes hashes = path_hashes(key, path);
  return slot_of(hashes, displacements[hashes.g % displacements.size()], entry_count);
}

// A path that is not in the table still hashes to some slot, so only the comparison with the
// stored path tells a hit from a miss.
const AssetEntry* find_asset(const AssetTable& table, std::string_view path) {
  if (table.entries.empty() || table.displacements.empty()) return nullptr;
  const AssetEntry& entry =
      table.entries[asset_slot(table.key, table.displacements, table.entries.size(), path)];
  return entry.path == path ? &entry : nullptr;
}

std::string brotli_compress(std::string_view data) {
  // On input to the encoder, size is the room in the buffer; on return it is the length written,
  // to which the output is then cut.
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) size = data.size() + 1024;
  std::string output(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             data.size(), reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                             reinterpret_cast<std::uint8_t*>(output.data())))
    return {};
  output.resize(size);
  return output;
}

// Decodes in passes, as the decompressed size is not known beforehand. Each pass adds room for
// four times the input, at least 64 KiB, and then gives back what the decoder left unused.
std::expected<std::string, std::string> brotli_decompress(std::span<const std::uint8_t> data) {
  BrotliDecoderState* decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (decoder == nullptr) return std::unexpected("Could not create the brotli decoder.");
  std::string output;
  const std::uint8_t* next_in = data.data();
  std::size_t available_in = data.size();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t before = output.size();
    output.resize(before + std::max<std::size_t>(data.size() * 4, 65536));
    // Computed anew on each pass because the resize may have moved the buffer.
    std::uint8_t* next_out = reinterpret_cast<std::uint8_t*>(output.data()) + before;
    std::size_t available_out = output.size() - before;
    result = BrotliDecoderDecompressStream(decoder, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    output.resize(output.size() - available_out);
  }
  BrotliDecoderDestroyInstance(decoder);
  // A stream cut short leaves the loop asking for more input and fails here, as do bytes left over
  // after a complete stream.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0)
    return std::unexpected("The asset is not a complete brotli stream.");
  return output;
}

std::string_view asset_content_type(std::string_view path) {
  struct Type {
    std::string_view extension;
    std::string_view content_type;
  };
  static constexpr Type types[] = {
      {".html", "text/html"},        {".js", "text/javascript"},
      {".mjs", "text/javascript"},   {".css", "text/css"},
      {".json", "application/json"}, {".png", "image/png"},
      {".svg", "image/svg+xml"},     {".ico", "image/vnd.microsoft.icon"},
      {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},         {".webp", "image/webp"},
      {".woff", "font/woff"},        {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},          {".otf", "font/otf"},
      {".txt", "text/plain"},        {".wasm", "application/wasm"},
      {".map", "application/json"},
  };
  // The dot is sought after the last slash only, so "/v1.2/readme" has no extension, while
  // "/x/APP.JS" is found as ".js".
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string extension = ascii_lower(name.substr(dot));
  for (const Type& type : types)
    if (type.extension == extension) return type.content_type;
  return "application/octet-stream";
}

std::expected<ServedAsset, std::string> serve_asset(const AssetTable& table,
                                                    std::string_view request_path) {
  std::string_view trimmed = request_path;
  if (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  std::string path = percent_decode(trimmed);
  if (path.empty())
    path = "index.html";
  else if (path.front() == '/')
    path.erase(0, 1);
  // Table keys start with "/", so "about", "/about" and "/about/" all become "/about".
  std::string key = "/" + path;

  const AssetEntry* entry = find_asset(table, key);
  // The check at the top ends the loop as soon as an entry is found. A miss on "/settings" goes on
  // to "/settings.html", "/settings/index.html" and "/index.html", so an unknown path is answered
  // with the index page, not an error.
  for (std::string candidate : {key + ".html", key + "/index.html", std::string("/index.html")}) {
    if (entry != nullptr) break;
    log_debug("quarn::assets", "asset {} not found, trying {}", key, candidate);
    entry = find_asset(table, candidate);
  }
  if (entry == nullptr) return std::unexpected("The interface has no page /index.html.");
  auto content = brotli_decompress(entry->data);
  if (!content) return std::unexpected(content.error());
  return ServedAsset{std::string(entry->path), std::move(*content),
                     asset_content_type(entry->path)};
}

// Hashes the paths into buckets by g, then seeks for each bucket a pair that sends its paths to
// free slots. A bucket that fits nowhere discards the attempt, and the next one draws a new key.
// No paths give nullopt, and so does a duplicate path after 1000 attempts, because equal paths
// always share a slot.
std::optional<PerfectHash> build_perfect_hash(const std::vector<std::string>& paths,
                                              std::uint64_t seed) {
  const std::size_t count = paths.size();
  if (count == 0) return std::nullopt;
  // Rounds up: 12 paths give (12 + 4) / 5 = 3 buckets.
  const std::size_t bucket_count = (count + paths_per_displacement - 1) / paths_per_displacement;
  std::mt19937_64 random(seed);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    PerfectHash result;
    result.key = random();
    std::vector<Hashes> hashes;
    for (const std::string& path : paths) hashes.push_back(path_hashes(result.key, path));
    std::vector<std::vector<std::size_t>> buckets(bucket_count);
    for (std::size_t i = 0; i < count; ++i) buckets[hashes[i].g % bucket_count].push_back(i);
    std::vector<std::size_t> bucket_order(bucket_count);
    for (std::size_t i = 0; i < bucket_count; ++i) bucket_order[i] = i;
    // The fullest buckets are placed first, while most slots are free, since they are the hardest
    // to fit. The stable sort keeps equal buckets in index order.
    std::stable_sort(bucket_order.begin(), bucket_order.end(), [&](std::size_t a, std::size_t b) {
      return buckets[a].size() > buckets[b].size();
    });

    result.displacements.assign(bucket_count, {0, 0});
    std::vector<std::optional<std::size_t>> slots(count);
    bool placed_all = true;
    for (std::size_t bucket : bucket_order) {
      bool placed = false;
      for (std::uint32_t d1 = 0; d1 < count && !placed; ++d1) {
        // Tries up to count * count pairs. An empty bucket fits at once and keeps {0, 0}.
        for (std::uint32_t d2 = 0; d2 < count && !placed; ++d2) {
          AssetDisplacement pair{d1, d2};
          std::vector<std::size_t> taken;
          bool fits = true;
          for (std::size_t path : buckets[bucket]) {
            std::size_t slot = slot_of(hashes[path], pair, count);
            // The slot may be held by an earlier bucket or by another path of this one.
            if (slots[slot] || std::find(taken.begin(), taken.end(), slot) != taken.end()) {
              fits = false;
              break;
            }
            taken.push_back(slot);
          }
          if (!fits) continue;
          // Slots are claimed only once the whole bucket fits, so a rejected pair leaves nothing
          // to undo.
          for (std::size_t i = 0; i < taken.size(); ++i) slots[taken[i]] = buckets[bucket][i];
          result.displacements[bucket] = pair;
          placed = true;
        }
      }
      if (!placed) {
        placed_all = false;
        break;
      }
    }
    if (!placed_all) continue;
    // As many paths as slots were placed without a clash, so every slot holds a value. The table's
    // entries must be laid out in this order, because find_asset indexes them by slot.
    for (const auto& slot : slots) result.order.push_back(*slot);
    return result;
  }
  return std::nullopt;
}

}  // namespace quarn
