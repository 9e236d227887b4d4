// Serving through the provider against a bare one-shot Brotli decode of the same stream, and
// the index lookups against a hash map.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "framework/assets.hpp"
#include "in_memory.hpp"
#include "lookup.hpp"
#include "ratio_main.hpp"
#include "synthetic.hpp"

namespace {

// Packs a synthetic web build into an in-memory asset table once, then times ways to get a file
// out of it: a one-shot Brotli decode, a streaming decode, and the whole serve_asset route. A
// second group times key lookups through the table's index and through std::unordered_map. All of
// them read the one table held by table(), and main prints ratios between them at the end.
constexpr const char* kPrefix = "kelo://localhost";

const assetgen::InMemoryTable& table() {
  static const auto t = [] {
    auto files = kelo_bench::real_sized_build();
    // The synthetic build has pages only under /r0, /r1 and so on, so these two keys are new to
    // it. The decode and serve benchmarks name them.
    files.push_back({"/index.html", kelo_bench::to_bytes(kelo_bench::page_text(30000, 1))});
    files.push_back(
        {"/_next/static/chunks/main.js", kelo_bench::to_bytes(kelo_bench::script_text(500000, 2))});
    return assetgen::in_memory(assetgen::build_table(std::move(files), 64));
  }();
  return *t;
}

const fw::AssetStream& stream_of(std::string_view key) {
  const auto& t = table().table;
  // The lookup result is dereferenced directly, so the key must be in the table; callers pass just
  // the two keys added in table().
  return t.streams[fw::assets::find_entry(t, key)->stream];
}

void decode_one_shot(benchmark::State& state, std::string_view key) {
  const auto& t = table().table;
  const fw::AssetStream& s = stream_of(key);
  for (auto _ : state) {
    // Leaves the bytes uninitialised, so the loop doesn't pay for zeroing memory that the decoder
    // then overwrites.
    auto out = std::make_unique_for_overwrite<std::uint8_t[]>(s.decoded_size);
    // In and out: the decoder reads the capacity here and writes back the length produced, so it
    // is set again for each decode.
    std::size_t size = s.decoded_size;
    const auto r =
        BrotliDecoderDecompress(s.stored_size, t.blob.data() + s.offset, &size, out.get());
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(out.get());
  }
  // Counts decoded bytes, not stored ones, here and in the other two helpers, so the throughput of
  // one file compares directly across them.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * s.decoded_size);
}

// The same decode through the streaming interface, as the provider does it.
void decode_streaming(benchmark::State& state, std::string_view key) {
  const auto& t = table().table;
  const fw::AssetStream& s = stream_of(key);
  for (auto _ : state) {
    auto out = std::make_unique_for_overwrite<std::uint8_t[]>(s.decoded_size);
    // A decoder state serves one stream, so creating and destroying it belongs to the cost of each
    // decode.
    BrotliDecoderState* d = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    // The call advances both pointers and lowers both counts, so they start afresh each time. With
    // the whole input present and room for the whole output, one call is enough.
    std::size_t avail_in = s.stored_size, avail_out = s.decoded_size;
    const std::uint8_t* next_in = t.blob.data() + s.offset;
    std::uint8_t* next_out = out.get();
    const auto r =
        BrotliDecoderDecompressStream(d, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    BrotliDecoderDestroyInstance(d);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(out.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * s.decoded_size);
}

// key names the file that uri should lead to; it plays no part in the request and only supplies
// the size for the throughput figure.
void serve(benchmark::State& state, const std::string& uri, std::string_view key) {
  const fw::AssetProvider assets(table().table);
  for (auto _ : state) {
    auto r = fw::serve_asset(assets, uri, kPrefix, kPrefix);
    benchmark::DoNotOptimize(r.body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          stream_of(key).decoded_size);
}

void BM_DecodeIndexHtml(benchmark::State& s) {
  decode_one_shot(s, "/index.html");
}
void BM_StreamDecodeIndexHtml(benchmark::State& s) {
  decode_streaming(s, "/index.html");
}
void BM_ServeIndexHtml(benchmark::State& s) {
  serve(s, "kelo://localhost/", "/index.html");
}
void BM_DecodeScript500K(benchmark::State& s) {
  decode_one_shot(s, "/_next/static/chunks/main.js");
}
void BM_StreamDecodeScript500K(benchmark::State& s) {
  decode_streaming(s, "/_next/static/chunks/main.js");
}
void BM_ServeScript500K(benchmark::State& s) {
  serve(s, "kelo://localhost/_next/static/chunks/main.js", "/_next/static/chunks/main.js");
}
// Three misses before the start page: the costliest route.
void BM_ServeFourLookups(benchmark::State& s) {
  serve(s, "kelo://localhost/r9/x/y?_rsc=1", "/index.html");
}

// A miss is a stored key with one letter added, "/index.html" becoming "/index.htmlx", so missing
// keys keep realistic lengths and prefixes. No stored name ends in x, so none of them matches by
// accident.
std::vector<std::string> probe_keys(bool hits) {
  std::vector<std::string> keys;
  for (const auto& slot : table().built.slots) keys.push_back(hits ? slot.key : slot.key + "x");
  return keys;
}

void BM_LookupHit(benchmark::State& state) {
  const auto keys = probe_keys(true);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fw::assets::find_entry(table().table, keys[i]));
    // Wrapping by comparison keeps a division out of a loop whose body is very short.
    if (++i == keys.size()) i = 0;
  }
}

void BM_LookupMiss(benchmark::State& state) {
  const auto keys = probe_keys(false);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fw::assets::find_entry(table().table, keys[i]));
    if (++i == keys.size()) i = 0;
  }
}

void BM_UnorderedMapHit(benchmark::State& state) {
  const auto keys = probe_keys(true);
  std::unordered_map<std::string_view, std::uint32_t> map;
  // The map's keys are views into the table, which is static and so outlives the map. Looking up a
  // std::string converts it to a view without allocating.
  for (const auto& e : table().table.slots) map.emplace(e.key, e.stream);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(keys[i]));
    if (++i == keys.size()) i = 0;
  }
}

BENCHMARK(BM_DecodeIndexHtml);
BENCHMARK(BM_StreamDecodeIndexHtml);
BENCHMARK(BM_ServeIndexHtml);
BENCHMARK(BM_DecodeScript500K);
BENCHMARK(BM_StreamDecodeScript500K);
BENCHMARK(BM_ServeScript500K);
BENCHMARK(BM_ServeFourLookups);
BENCHMARK(BM_LookupHit);
BENCHMARK(BM_LookupMiss);
BENCHMARK(BM_UnorderedMapHit);

}  // namespace

int main(int argc, char** argv) {
  table();  // compress before timing starts
  // The names must equal the registered ones exactly. A pair with a benchmark left out by a filter
  // is skipped.
  return kelo_bench::run_with_ratios(
      argc, argv,
      {{"BM_ServeIndexHtml", "BM_DecodeIndexHtml", "(goal <= 1.05)"},
       {"BM_ServeScript500K", "BM_DecodeScript500K", "(goal <= 1.05)"},
       {"BM_ServeIndexHtml", "BM_StreamDecodeIndexHtml", "(streaming decode alone)"},
       {"BM_ServeScript500K", "BM_StreamDecodeScript500K", "(streaming decode alone)"},
       {"BM_ServeFourLookups", "BM_ServeIndexHtml", "(three misses first)"},
       {"BM_LookupMiss", "BM_LookupHit", ""},
       {"BM_LookupHit", "BM_UnorderedMapHit", "(perfect hash vs std::unordered_map)"}});
}
