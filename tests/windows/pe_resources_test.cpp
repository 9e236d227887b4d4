// The resources and the subsystem of the built executable, read back from its file.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The executable's Unix path as Wine's Z: drive names it.
std::wstring exe_path() {
  std::wstring path = L"Z:";
  // For example, "/a/b.exe" becomes "Z:\a\b.exe".
  for (const char c : std::string(KELO_EXE_PATH))
    path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return path;
}

class ExecutableResources : public testing::Test {
 protected:
  void SetUp() override {
    // Maps the file as data for the resource functions, without running its entry point or loading
    // the libraries it depends on.
    module_ = LoadLibraryExW(exe_path().c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << "cannot load " << KELO_EXE_PATH << ": " << GetLastError();
  }
  void TearDown() override {
    // TearDown runs even when the assertion in SetUp failed, so the handle may still be null.
    if (module_) FreeLibrary(module_);
  }

  // Returns a copy of the resource's bytes, or an empty vector when there is none. Callers pass
  // the type first, while FindResourceW takes the name first.
  std::vector<std::uint8_t> resource(LPCWSTR type, LPCWSTR name) const {
    const HRSRC found = FindResourceW(module_, name, type);
    if (!found) return {};
    const HGLOBAL loaded = LoadResource(module_, found);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
    // The locked memory belongs to the loaded module and needs no release of its own; the copy
    // stays valid after FreeLibrary.
    return {bytes, bytes + SizeofResource(module_, found)};
  }

  HMODULE module_ = nullptr;
};

#pragma pack(push, 2)
// One directory entry as stored in the file, 14 bytes long: 4 + 4 + 4 + 2. Without the packing the
// compiler would pad it to 16, and the second entry would be read from the wrong place.
struct GroupIconEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bit_count;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST_F(ExecutableResources, IconGroup32512HoldsSixPngImagesOf32Bits) {
  const auto group = resource(MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, MAKEINTRESOURCEW(32512));
  // The group starts with three 16-bit fields, and the last of them, at offset 4, is the count.
  ASSERT_GE(group.size(), 6u);
  WORD count = 0;
  std::memcpy(&count, group.data() + 4, 2);
  ASSERT_EQ(count, 6);
  // Six entries make 6 + 6 * 14 = 90 bytes, with nothing left over.
  ASSERT_EQ(group.size(), 6u + count * sizeof(GroupIconEntry));
  std::vector<int> sizes;
  for (WORD i = 0; i < count; ++i) {
    GroupIconEntry e;
    // Copied out because an entry need not be aligned for its DWORD. Entry 1 starts at 6 + 14 =
    // 20.
    std::memcpy(&e, group.data() + 6 + i * sizeof e, sizeof e);
    // A byte cannot hold 256, so the icon format writes that size as 0.
    sizes.push_back(e.width == 0 ? 256 : e.width);
    EXPECT_EQ(e.width, e.height);
    EXPECT_EQ(e.bit_count, 32);
    // The entry holds the id of a separate icon resource, where an ICO file would have an offset.
    const auto image = resource(MAKEINTRESOURCEW(3) /* RT_ICON */, MAKEINTRESOURCEW(e.id));
    ASSERT_EQ(image.size(), e.bytes);
    const std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GE(image.size(), sizeof png);
    EXPECT_EQ(std::memcmp(image.data(), png, sizeof png), 0) << "image " << e.id;
  }
  // The order counts as well as the sizes.
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 256}));
}

TEST_F(ExecutableResources, ManifestDependsOnCommonControls6ForAnyArchitecture) {
  // Id 1 is where Windows looks for the manifest of an executable. If it is missing, the text is
  // empty and each search below fails.
  const auto bytes = resource(MAKEINTRESOURCEW(24) /* RT_MANIFEST */, MAKEINTRESOURCEW(1));
  const std::string manifest(bytes.begin(), bytes.end());
  EXPECT_NE(manifest.find("<dependentAssembly>"), std::string::npos);
  EXPECT_NE(manifest.find(R"(name="Microsoft.Windows.Common-Controls")"), std::string::npos);
  EXPECT_NE(manifest.find(R"(version="6.0.0.0")"), std::string::npos);
  EXPECT_NE(manifest.find(R"(processorArchitecture="*")"), std::string::npos);
}

class VersionBlock : public testing::Test {
 protected:
  void SetUp() override {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe_path().c_str(), &ignored);
    ASSERT_GT(size, 0u);
    // The buffer must have the size just queried. VerQueryValueW later returns pointers into it,
    // so it has to stay alive and unchanged while they are used.
    data_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(exe_path().c_str(), 0, size, data_.data()));
  }

  std::wstring string_value(const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    // The block is named by language 0000 and code page 04b0 in hex, the same pair that the
    // translation test expects. If one changes, the other must follow.
    const std::wstring path = L"\\StringFileInfo\\000004b0\\" + name;
    // A missing entry comes back as an empty string, which matches none of the expected values.
    if (!VerQueryValueW(data_.data(), path.c_str(), &value, &length) || length == 0) return L"";
    return static_cast<const wchar_t*>(value);
  }

  std::vector<std::uint8_t> data_;
};

TEST_F(VersionBlock, FixedVersionsAre1000) {
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // The high word is the major number and the low word the minor, so 0x00010000 is 1.0; with the
  // zero LS half the version is 1.0.0.0.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
}

TEST_F(VersionBlock, TranslationIsLanguageNeutralUnicode) {
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation", &value, &length));
  // Two 16-bit values, so exactly one language and code page pair.
  ASSERT_EQ(length, 4u);
  const auto* pair = static_cast<const WORD*>(value);
  EXPECT_EQ(pair[0], 0x0000);
  EXPECT_EQ(pair[1], 0x04B0);
}

TEST_F(VersionBlock, Strings) {
  const std::pair<const wchar_t*, const wchar_t*> rows[] = {
      {L"CompanyName", L"Kelo"},      {L"FileDescription", L"KeloVivid"},
      {L"ProductName", L"KeloVivid"}, {L"FileVersion", L"1.0.0"},
      {L"ProductVersion", L"1.0.0"},
  };
  for (const auto& [name, want] : rows) {
    // Narrows the name character by character for the message, which works because the names are
    // ASCII.
    EXPECT_EQ(string_value(name), want) << std::string(name, name + std::wcslen(name));
  }
}

// Read from the file's own headers: the GUI subsystem opens no console; the main thread
// reserves the usual 1 MiB.
TEST(ExecutableHeaders, GuiSubsystem64BitWithA1MiBMainStack) {
  std::ifstream file(exe_path().c_str(), std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
  ASSERT_GT(bytes.size(), sizeof(IMAGE_DOS_HEADER));
  IMAGE_DOS_HEADER dos;
  std::memcpy(&dos, bytes.data(), sizeof dos);
  ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
  // The offset of the second header comes from the file, so it is checked against the size before
  // the copy.
  ASSERT_LT(static_cast<std::size_t>(dos.e_lfanew) + sizeof(IMAGE_NT_HEADERS64), bytes.size());
  IMAGE_NT_HEADERS64 nt;
  std::memcpy(&nt, bytes.data() + dos.e_lfanew, sizeof nt);
  ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
  // Signature and FileHeader lie at the same offsets in 32-bit and 64-bit images, so the machine
  // can be checked after copying the 64-bit layout.
  EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
  EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
  EXPECT_EQ(nt.OptionalHeader.SizeOfStackReserve, 0x100000u);
}

}  // namespace
