/*
 * Tests the generator that turns a web build directory into a compiled-in asset table. Most tests
 * work on fresh temporary directories and call assetgen::generate directly, then look at the files
 * it wrote: identical bytes, untouched timestamps, complete dependencies. Bad input is tested
 * through the real program, since its exit status and printed message are what matters there. The
 * last test calls build_table alone to check how contents are shared.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "generate.hpp"
#include "table_builder.hpp"
#include "test_util.hpp"

namespace {

namespace fs = std::filesystem;
using kelo_test::read_bytes;

// The process id keeps test processes running side by side apart. Removing the directory first
// clears what an aborted run with the same id may have left, so the result exists and is empty.
fs::path fresh_dir(const std::string& name) {
  const fs::path dir =
      fs::path(testing::TempDir()) / ("kelo-assetgen-" + std::to_string(getpid()) + "-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Places all outputs below one directory, which lets a test compare or delete a whole run at once.
// The header goes into a subfolder that fresh_dir does not create.
assetgen::Options options_for(const fs::path& src, const fs::path& out, unsigned jobs) {
  assetgen::Options o;
  o.dir = src;
  o.symbol = "table";
  o.header = out / "include" / "table.hpp";
  o.table_cpp = out / "table.cpp";
  o.blob_cpp = out / "blob.cpp";
  o.blob = out / "table.bin";
  o.depfile = out / "table.d";
  o.jobs = jobs;
  return o;
}

void write(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  // The temporary stream is closed at the end of the statement, so the content is on disk before
  // the generator reads it. Binary mode keeps the bytes as given.
  std::ofstream(p, std::ios::binary) << s;
}

// Runs the generator binary; returns its exit status and what it printed.
std::pair<int, std::string> run_assetgen(const fs::path& src, const fs::path& out) {
  // The single quotes let paths with spaces or parentheses pass through the shell. Error output is
  // merged into the pipe because the tests search it for the message, and the empty input keeps
  // the program from waiting on a terminal.
  const std::string cmd =
      std::string("'") + KELO_ASSETGEN + "' --dir '" + src.string() + "' --symbol t --header '" +
      (out / "t.hpp").string() + "' --table '" + (out / "t.cpp").string() + "' --blob-source '" +
      (out / "b.cpp").string() + "' --blob '" + (out / "t.bin").string() + "' 2>&1 </dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string output;
  char buf[512];
  while (p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr) output += buf;
  // pclose returns a wait status rather than the plain exit code, so callers should only compare
  // it with zero. If the pipe could not be opened, -1 counts as a failure.
  const int status = p == nullptr ? -1 : pclose(p);
  return {status, output};
}

TEST(Generator, SameWebBuildGivesByteIdenticalOutput) {
  const fs::path a = fresh_dir("det-a"), b = fresh_dir("det-b");
  // One job against eight: the output must not depend on the order in which parallel work
  // finishes.
  assetgen::generate(options_for(KELO_FIXTURE_DIR, a, 1));
  assetgen::generate(options_for(KELO_FIXTURE_DIR, b, 8));
  for (const char* f : {"include/table.hpp", "table.cpp", "table.bin"}) {
    EXPECT_EQ(read_bytes((a / f).string()), read_bytes((b / f).string())) << f;
  }
  std::string blob_a = read_bytes((a / "blob.cpp").string());
  const std::string blob_b = read_bytes((b / "blob.cpp").string());
  const std::string bin_a = (a / "table.bin").string(), bin_b = (b / "table.bin").string();
  // The blob source contains the full path of table.bin, which differs between the two
  // directories. Putting the second path in place of the first leaves everything else to be
  // compared byte for byte. If the path were absent, replace would throw and fail the test.
  blob_a.replace(blob_a.find(bin_a), bin_a.size(), bin_b);
  EXPECT_EQ(blob_a, blob_b);
  fs::remove_all(a);
  fs::remove_all(b);
}

TEST(Generator, LeavesUnchangedOutputsAlone) {
  const fs::path out = fresh_dir("unchanged");
  const auto o = options_for(KELO_FIXTURE_DIR, out, 4);
  assetgen::generate(o);
  // A day back is far beyond any timestamp resolution, so a rewritten file cannot keep this time
  // by chance, even when both runs fall in the same second.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (const auto& p : {o.header, o.table_cpp, o.blob_cpp, o.blob, o.depfile}) {
    fs::last_write_time(p, old);
  }
  assetgen::generate(o);
  for (const auto& p : {o.header, o.table_cpp, o.blob_cpp, o.blob, o.depfile}) {
    EXPECT_EQ(fs::last_write_time(p), old) << p;
  }
  fs::remove_all(out);
}

// Folders have to be listed as well as files: adding or removing a file changes the timestamp of
// its folder, and that is the only trace a build tool can see of a new file.
TEST(Generator, DepfileNamesEveryFileAndFolder) {
  const fs::path src = fresh_dir("dep-src"), out = fresh_dir("dep-out");
  write(src / "a b" / "c#1.js", "x");
  write(src / "(app)" / "d.css", "y");
  assetgen::generate(options_for(src, out, 2));
  const std::string dep = read_bytes((out / "table.d").string());
  const auto escaped = [](std::string s) {
    std::string r;
    for (char c : s) r += (c == ' ' || c == '#') ? std::string("\\") + c : std::string(1, c);
    return r;
  };
  // The rule's target must be the table source, standing at the very start and followed by a
  // colon.
  EXPECT_EQ(dep.rfind(escaped((out / "table.cpp").string()) + ":", 0), 0u) << dep;
  for (const fs::path& p :
       {src, src / "a b", src / "(app)", src / "a b" / "c#1.js", src / "(app)" / "d.css"}) {
    const std::string entry = "\n  " + escaped(p.string());
    const std::size_t at = dep.find(entry);
    ASSERT_NE(at, std::string::npos) << p << "\n" << dep;
    // The next character shows that the whole path matched and not just the beginning of a longer
    // one. Since find returns the first hit, a folder has to be listed before its contents:
    // otherwise the match for the source folder would end at a "/".
    const char after = dep[at + entry.size()];
    EXPECT_TRUE(after == ' ' || after == '\n') << p << "\n" << dep;
  }
  fs::remove_all(src);
  fs::remove_all(out);
}

TEST(Generator, StopsWithAMessageNamingTheBadInput) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;  // builds the web build directory
    std::string culprit;                        // relative to it
  };
  // Opening a pipe for reading blocks until a writer appears, so the generator has to recognise it
  // without opening it, or the test would hang. The folder link points to a sibling, so following
  // it would list the same file twice.
  const Case cases[] = {
      {"missing directory", [](const fs::path& d) { fs::remove_all(d); }, ""},
      {"dangling link",
       [](const fs::path& d) {
         write(d / "index.html", "<p>");
         fs::create_symlink(d / "gone.js", d / "chunk.js");
       },
       "chunk.js"},
      {"pipe, which would block a reader",
       [](const fs::path& d) {
         write(d / "index.html", "<p>");
         ASSERT_EQ(mkfifo((d / "fifo.js").c_str(), 0600), 0);
       },
       "fifo.js"},
      {"link to a folder",
       [](const fs::path& d) {
         write(d / "sub" / "a.js", "x");
         fs::create_directory_symlink(d / "sub", d / "loop");
       },
       "loop"},
  };
  for (const Case& c : cases) {
    const fs::path src = fresh_dir("bad-src"), out = fresh_dir("bad-out");
    c.make(src);
    const auto [status, output] = run_assetgen(src, out);
    EXPECT_NE(status, 0) << c.name;
    // An empty culprit stands for the build directory itself.
    const std::string named = c.culprit.empty() ? src.string() : (src / c.culprit).string();
    EXPECT_NE(output.find(named), std::string::npos) << c.name << ": " << output;
    // A failed run must not leave a table source behind, since a later build could take it for a
    // finished output.
    EXPECT_FALSE(fs::exists(out / "t.cpp")) << c.name;
    fs::remove_all(src);
    fs::remove_all(out);
  }
}

TEST(Generator, SharesOneStreamPerDistinctContent) {
  std::vector<assetgen::InputFile> files = {
      {"/b.js", kelo_test::bytes("same")},
      {"/a.js", kelo_test::bytes("same")},
      {"/c.txt", kelo_test::bytes("other")},
      {"/d/e.txt", kelo_test::bytes("same")},
      {"/empty", {}},
  };
  const auto t = assetgen::build_table(files, 3);
  // Three distinct contents among five files: "same", "other" and the empty one, which gets a
  // stream of its own.
  ASSERT_EQ(t.streams.size(), 3u);
  std::map<std::string, std::uint32_t> stream;
  for (const auto& s : t.slots) stream[s.key] = s.stream;
  EXPECT_EQ(stream["/a.js"], 0u);  // numbered by first use in key order
  EXPECT_EQ(stream["/b.js"], 0u);
  EXPECT_EQ(stream["/d/e.txt"], 0u);
  EXPECT_EQ(stream["/c.txt"], 1u);
  EXPECT_EQ(t.streams[2].decoded_size, 0u);
  // Hashes are kept per script and not per stream: "/a.js" and "/b.js" yield two equal entries,
  // while "/d/e.txt" has the same content but is no script.
  EXPECT_EQ(t.script_hashes.size(), 2u);
  EXPECT_EQ(t.script_hashes[0], t.script_hashes[1]);
  // Two files with the same key cannot both have a slot, so the builder refuses them even when
  // their contents agree.
  EXPECT_THROW(assetgen::build_table({{"/a", {}}, {"/a", {}}}, 1), std::exception);
}

}  // namespace
