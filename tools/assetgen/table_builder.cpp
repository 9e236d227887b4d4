/*
 * Turns files into a table of compressed streams reached through a minimal perfect hash. Files are
 * sorted by key, identical contents are merged into one stream, and the streams are compressed in
 * parallel. The keys are then indexed, and each slot receives its key and stream number. Sorting,
 * stable ordering and fixed seeds keep the result independent of input order and thread timing.
 */
#include "table_builder.hpp"

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "error.hpp"
#include "framework/utf8.hpp"
#include "perfect_hash.hpp"

namespace assetgen {

namespace {

constexpr std::size_t kBucketSize = 5;  // keys per displacement pair on average
// Changing this start value changes the generated index for the same keys.
constexpr std::uint64_t kFirstSeed = 0x6b656c6f2d617374ULL;
constexpr int kSeedAttempts = 64;

// Each step can be inverted, so two different seeds never lead to the same next seed.
std::uint64_t next_seed(std::uint64_t x) noexcept {  // splitmix64
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Hashes keys into buckets, then seeks for each bucket a displacement pair that sends its keys to
// free, distinct slots. There are exactly as many slots as keys, so success leaves no gaps.
// Returns nothing if some bucket fits under no pair.
std::optional<Index> try_index(const std::vector<std::string>& keys, std::uint64_t seed) {
  const std::size_t n = keys.size();
  Index index;
  index.hash_key = seed;
  if (n == 0) return index;
  // Rounds up: 11 keys make 3 buckets.
  const std::size_t nb = (n + kBucketSize - 1) / kBucketSize;
  std::vector<fw::assets::KeyHash> hashes;
  hashes.reserve(n);
  std::vector<std::vector<std::uint32_t>> buckets(nb);
  for (std::size_t i = 0; i < n; ++i) {
    hashes.push_back(fw::assets::key_hash(seed, keys[i]));
    buckets[fw::assets::bucket_of(hashes.back(), nb)].push_back(static_cast<std::uint32_t>(i));
  }
  std::vector<std::uint32_t> order(nb);
  for (std::size_t b = 0; b < nb; ++b) order[b] = static_cast<std::uint32_t>(b);
  // Large buckets go first, while most slots are free; the small ones fit into what remains.
  // Stability keeps equal sizes in bucket order, so the outcome is repeatable.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return buckets[a].size() > buckets[b].size();
  });

  index.displacements.assign(nb, fw::AssetDisplacement{0, 0});
  index.slot_of.assign(n, 0);
  std::vector<bool> taken(n, false);
  // Stamping slots with the trial number saves clearing the marks between trials. `gen` is raised
  // before use, so the initial 0 matches no trial.
  std::vector<std::uint32_t> mark(n, 0);  // slots claimed by the trial of generation `gen`
  std::uint32_t gen = 0;
  std::vector<std::uint32_t> trial;
  for (const std::uint32_t b : order) {
    const auto& bucket = buckets[b];
    if (bucket.empty()) break;  // sorted by size: the rest are empty too
    bool placed = false;
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        ++gen;
        trial.clear();
        for (const std::uint32_t k : bucket) {
          const std::uint32_t s = fw::assets::slot_of(hashes[k], {d1, d2}, n);
          // Stops at a slot held by an earlier bucket or by another key of this one. If three keys
          // map to slots 4, 7 and 4, the trial ends with two entries and the next pair is tried.
          if (taken[s] || mark[s] == gen) break;
          mark[s] = gen;
          trial.push_back(s);
        }
        if (trial.size() != bucket.size()) continue;
        // Slots are committed only once the whole bucket fits, so a failed trial needs no undoing.
        for (std::size_t j = 0; j < bucket.size(); ++j) {
          taken[trial[j]] = true;
          index.slot_of[bucket[j]] = trial[j];
        }
        index.displacements[b] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return std::nullopt;
  }
  return index;
}

// Orders spans by content, so equal bytes at different addresses are the same map key.
struct BytesLess {
  bool operator()(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  }
};

}  // namespace

std::vector<std::uint8_t> compress(std::span<const std::uint8_t> bytes) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  // Brotli reports 0 when the bound does not fit in size_t.
  if (size == 0) size = bytes.size() + 1024;
  std::vector<std::uint8_t> out(std::max<std::size_t>(size, 16));
  // Passed in as the buffer's capacity and overwritten with the compressed length, hence the
  // resize below.
  size = out.size();
  // An empty span may have a null data pointer, so the encoder gets a real address instead.
  static const std::uint8_t kEmpty = 0;
  if (!BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, bytes.size(),
                             bytes.empty() ? &kEmpty : bytes.data(), &size, out.data())) {
    throw Error("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::string script_hash(std::span<const std::uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr) != 1) {
    throw Error("SHA-256 failed");
  }
  // Base64 needs 4 characters per started group of 3 bytes, plus the terminating zero. The 32-byte
  // digest gives 44 characters, and the returned count leaves out the zero.
  unsigned char b64[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int n = EVP_EncodeBlock(b64, digest, static_cast<int>(len));
  return "'sha256-" + std::string(reinterpret_cast<const char*>(b64), static_cast<std::size_t>(n)) +
         "'";
}

// Repeated keys would hash alike and collide under every pair, so they end in no index whatever
// the seed.
std::optional<Index> build_index(const std::vector<std::string>& keys) {
  std::uint64_t seed = kFirstSeed;
  for (int attempt = 0; attempt < kSeedAttempts; ++attempt) {
    if (auto index = try_index(keys, seed)) return index;
    seed = next_seed(seed);
  }
  return std::nullopt;
}

Table build_table(std::vector<InputFile> files, unsigned jobs) {
  std::sort(files.begin(), files.end(),
            [](const InputFile& a, const InputFile& b) { return a.key < b.key; });
  // After sorting, equal keys are neighbours.
  for (std::size_t i = 1; i < files.size(); ++i) {
    if (files[i].key == files[i - 1].key) throw Error("duplicate asset key " + files[i].key);
  }
  Table table;
  table.file_count = files.size();

  // Identical contents share one stream, numbered by first use in key order.
  std::map<std::span<const std::uint8_t>, std::uint32_t, BytesLess> seen;
  std::vector<std::uint32_t> stream_of(files.size());
  std::vector<std::size_t> first_file;
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const InputFile& f = files[i];
    if (f.bytes.size() > UINT32_MAX) throw Error("file too large for the asset table: " + f.key);
    keys.push_back(f.key);
    table.decoded_bytes += f.bytes.size();
    // The map's spans point into `files`, whose bytes must stay put. If the first and third of
    // three files match, stream_of becomes 0, 1, 0 and first_file holds 0 and 1.
    const auto [it, fresh] = seen.emplace(std::span<const std::uint8_t>(f.bytes),
                                          static_cast<std::uint32_t>(first_file.size()));
    if (fresh) first_file.push_back(i);
    stream_of[i] = it->second;
    if (f.key.size() >= 3 && f.key.compare(f.key.size() - 3, 3, ".js") == 0) {
      table.script_hashes.push_back(script_hash(f.bytes));
    }
  }
  std::sort(table.script_hashes.begin(), table.script_hashes.end());

  // Sized before the threads start; each worker then writes only to the elements it drew, so no
  // lock is needed.
  table.streams.resize(first_file.size());
  // Largest first, so one big script does not finish alone at the end.
  std::vector<std::size_t> queue(first_file.size());
  for (std::size_t s = 0; s < queue.size(); ++s) queue[s] = s;
  std::stable_sort(queue.begin(), queue.end(), [&](std::size_t a, std::size_t b) {
    return files[first_file[a]].bytes.size() > files[first_file[b]].bytes.size();
  });
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  auto worker = [&] {
    // fetch_add hands each queue position to exactly one worker.
    for (std::size_t q; (q = next.fetch_add(1)) < queue.size();) {
      const std::size_t s = queue[q];
      try {
        const auto& bytes = files[first_file[s]].bytes;
        table.streams[s].compressed = compress(bytes);
        table.streams[s].decoded_size = static_cast<std::uint32_t>(bytes.size());
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        table.streams[s].flags = fw::utf8::is_valid(text) ? fw::AssetStream::kValidUtf8 : 0;
      } catch (const std::exception&) {
        // An exception leaving a thread would end the process, so it is noted here and raised as
        // an Error after the joins.
        failed = true;
      }
    }
  };
  // The calling thread counts as one: 8 jobs with 3 streams give 3 threads, of which 2 are
  // started. With no streams it is still 1.
  const unsigned threads =
      std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(first_file.size())));
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (auto& t : pool) t.join();
  if (failed) throw Error("Brotli compression failed");

  auto index = build_index(keys);
  if (!index) throw Error("no perfect-hash index found for the keys");
  table.hash_key = index->hash_key;
  table.displacements = std::move(index->displacements);
  table.slots.resize(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // slot_of gives every key its own slot, so no entry is overwritten. The keys are moved out,
    // which is possible only because the index is already built.
    table.slots[index->slot_of[i]] = Slot{std::move(keys[i]), stream_of[i]};
  }
  return table;
}

}  // namespace assetgen
