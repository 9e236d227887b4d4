// What crosses the bridge: the call text, the per-run key and the bytes payload.
#include <gtest/gtest.h>

#include "ipc/base64.hpp"
#include "ipc/bridge.hpp"
#include "ipc/key.hpp"
#include "ipc/message.hpp"

namespace {

// The call texts below start with these 32 lowercase hex digits. The upper_case_key row spells out
// its own variant by hand, so it has to follow any change made here.
const std::string key = "0123456789abcdef0123456789abcdef";

// The text is the key, a kind letter (j or b), the command name as a quoted JSON string, then the
// body up to the end. Rows that expect dropped or malformed fill the last three fields with
// placeholders, which are not compared.
struct ParseCase {
  const char* name;
  std::string text;
  fw::ipc::MessageStatus status;
  fw::BodyKind kind;
  std::string command;
  std::string body;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

class Parse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parse, Reads) {
  const auto& c = GetParam();
  const auto m = fw::ipc::parse_message(c.text, key);
  EXPECT_EQ(m.status, c.status);
  if (c.status != fw::ipc::MessageStatus::ok) return;
  EXPECT_EQ(m.kind, c.kind);
  EXPECT_EQ(m.command, c.command);
  EXPECT_EQ(m.body, c.body);
}

using S = fw::ipc::MessageStatus;
using K = fw::BodyKind;

// The key is judged first: a text without the exact key in front is dropped, while the right key
// followed by a faulty rest is malformed. In the bytes row AAH/ stands for the values 0, 0, 7 and
// 63, which pack into 00 01 ff; the expected string needs its explicit length 3 because it starts
// with a zero byte.
INSTANTIATE_TEST_SUITE_P(
    Message, Parse,
    ::testing::Values(
        ParseCase{"json", key + "j\"plugin:app|name\"{}", S::ok, K::json, "plugin:app|name", "{}"},
        ParseCase{"escaped_name", key + "j\"a\\\"|\\u00e9\"[1]", S::ok, K::json, "a\"|\xc3\xa9",
                  "[1]"},
        ParseCase{"name_ending_in_backslash", key + "j\"x\\\\\"{}", S::ok, K::json, "x\\", "{}"},
        ParseCase{"empty_body", key + "j\"x\"", S::ok, K::json, "x", ""},
        ParseCase{"bytes", key + "b\"x\"AAH/", S::ok, K::bytes, "x", std::string("\0\1\xff", 3)},
        ParseCase{"no_bytes", key + "b\"x\"", S::ok, K::bytes, "x", ""},
        ParseCase{"empty", "", S::dropped, K::json, "", ""},
        ParseCase{"short_key", key.substr(1) + "j\"x\"{}", S::dropped, K::json, "", ""},
        ParseCase{"one_digit_off", "1" + key.substr(1) + "j\"x\"{}", S::dropped, K::json, "", ""},
        ParseCase{"upper_case_key",
                  "0123456789ABCDEF0123456789abcdef"
                  "j\"x\"{}",
                  S::dropped, K::json, "", ""},
        ParseCase{"key_only", key, S::malformed, K::json, "", ""},
        ParseCase{"bad_kind", key + "x\"x\"{}", S::malformed, K::json, "", ""},
        ParseCase{"unquoted_name", key + "jx{}", S::malformed, K::json, "", ""},
        ParseCase{"open_name", key + "j\"x{}", S::malformed, K::json, "", ""},
        ParseCase{"bad_escape", key + "j\"\\q\"{}", S::malformed, K::json, "", ""},
        ParseCase{"bad_base64", key + "b\"x\"AA=", S::malformed, K::json, "", ""}),
    [](const auto& p) { return std::string(p.param.name); });

// An empty string means the text decoded to no bytes, nullopt that it was refused, so the two must
// stay distinct.
struct Base64Case {
  std::string text;
  std::optional<std::string> bytes;
};

class Base64 : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64, Decodes) {
  EXPECT_EQ(fw::ipc::base64_decode(GetParam().text), GetParam().bytes) << GetParam().text;
}

// Zg== and Zh== would both give the byte f, but h is 33 (100001), which leaves the low bits 0001
// unused, so only the first spelling is accepted.
INSTANTIATE_TEST_SUITE_P(
    Message, Base64,
    ::testing::Values(Base64Case{"", std::string()}, Base64Case{"Zg==", std::string("f")},
                      Base64Case{"Zm8=", std::string("fo")}, Base64Case{"Zm9v", std::string("foo")},
                      Base64Case{"+/+/", std::string("\xfb\xff\xbf")},
                      Base64Case{"Zh==", std::nullopt},  // stray bits after the last byte
                      Base64Case{"Zm9", std::nullopt},   // length not a multiple of 4
                      Base64Case{"Zm=v", std::nullopt},  // padding in the middle
                      Base64Case{"Z===", std::nullopt}, Base64Case{"Zm9v\n", std::nullopt},
                      Base64Case{"Zm-_", std::nullopt}));  // URL alphabet is not ours

TEST(Key, ComparesWholeKeys) {
  EXPECT_TRUE(fw::ipc::keys_equal(key, key));
  // A matching prefix of 31 characters is not enough, and neither is a difference in the last
  // character alone.
  EXPECT_FALSE(fw::ipc::keys_equal(key, key.substr(0, 31)));
  EXPECT_FALSE(fw::ipc::keys_equal(key, key.substr(0, 31) + "e"));
  EXPECT_FALSE(fw::ipc::keys_equal("", key));
  std::array<std::uint8_t, fw::ipc::key_bytes> bytes{};
  // The values at both ends show that the first byte is written first and that 0x01 keeps its
  // leading zero.
  bytes[0] = 0xab;
  bytes[15] = 0x01;
  EXPECT_EQ(fw::ipc::key_to_hex(bytes), "ab000000000000000000000000000001");
}

TEST(Answer, EncodesKindThenPayload) {
  EXPECT_EQ(fw::ipc::encode_answer(fw::answer_ok("[1]")), "o[1]");
  EXPECT_EQ(fw::ipc::encode_answer(fw::answer_error("Command x not found")),
            "eCommand x not found");
}

TEST(Bridge, KeyStaysInTheIsolatedScript) {
  const std::string isolated = fw::ipc::isolated_script(key);
  EXPECT_NE(isolated.find(key), std::string::npos);
  EXPECT_EQ(fw::ipc::page_script().find(key), std::string::npos);
  EXPECT_NE(fw::ipc::page_script().find("'__KELO__'"), std::string::npos);
}

// The 7 is the handler number, set before the colon. Only the double quotes need a backslash here,
// since the script wraps the text in double quotes.
TEST(Bridge, EventDeliveryQuotesTheText) {
  EXPECT_EQ(fw::ipc::event_delivery_script(7, R"({"p":"</script>'"})"),
            R"(__keloDeliver("!7:{\"p\":\"</script>'\"}");)");
}

}  // namespace
