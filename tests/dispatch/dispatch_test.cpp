/*
 * Pins what a command request leads to: whether its name is handled, what the command body
 * receives, and the exact text of the answer. Most cases are rows of one table, which
 * DispatchTable runs with a fresh Recorder whose bodies note their calls. Since the error texts
 * are compared in full, a change of wording in the dispatcher or in the JSON parser's messages
 * shows up here. The separate tests cover JSON escaping, commands without a body, and the
 * application's own handler.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "commands.hpp"
#include "recording_bodies.hpp"

namespace kelo::test {
namespace {

// Short names for the table below, where they fill the kind column.
constexpr auto json = fw::BodyKind::json;
constexpr auto bytes = fw::BodyKind::bytes;

// One request and its expected outcome. There are three kinds: not handled, with no answer and no
// call; rejected arguments, with an error answer and no call; and a call that reached the body,
// whose own result decides ok.
struct Row {
  // Also the source of the test's name, so it must stay unique after test_name has replaced its
  // punctuation.
  const char* what;
  std::string command;
  std::string body;
  // A bytes body fails for a command that takes arguments, at its first one, even when the body is
  // empty. list_printers takes none, so it ignores both the kind and the content.
  fw::BodyKind kind;
  bool handled;
  bool ok;
  // On success this is JSON text: "null" for print_raw, which has no result value, and a quoted
  // string for read_scale. On failure it is the bare message, without JSON quotes.
  std::string payload;             // the answer, when handled
  // An empty list shows that no body ran. The "body failure" row has both a call and an error,
  // because its arguments were fine and the body itself refused.
  std::vector<std::string> calls;  // what the bodies saw
};

// key is the first argument that can't be read, in the command's own order: kind, address, data,
// or port, baud. The order in the body doesn't matter: {"address":1,"data":[999]} is blamed on
// kind, which is missing. JSON that doesn't parse is blamed on the first argument as well, since
// none can be read from it.
std::string bad(const std::string& key, const std::string& command, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

// What list_printers answers with an unchanged Recorder. It must be defined before kRows, which
// copies it: globals in one source file are initialised in the order of their definition.
const std::string kPrinters = R"([{"name":"P1","kind":"usb","address":"P1"}])";

const std::vector<Row> kRows = {
    // Names: byte for byte, whole string.
    {"list", "list_printers", "{}", json, true, true, kPrinters, {"list_printers"}},
    {"list ignores args",
     "list_printers",
     R"({"kind":5,"data":"x"})",
     json,
     true,
     true,
     kPrinters,
     {"list_printers"}},
    {"list ignores a bytes body",
     "list_printers",
     "\x01\x02",
     bytes,
     true,
     true,
     kPrinters,
     {"list_printers"}},
    {"list ignores malformed JSON",
     "list_printers",
     "{",
     json,
     true,
     true,
     kPrinters,
     {"list_printers"}},
    {"letter case", "List_printers", "{}", json, false, false, "", {}},
    {"trailing blank",
     "print_raw ",
     R"({"kind":"usb","address":"P","data":[]})",
     json,
     false,
     false,
     "",
     {}},
    {"plugin command", "plugin:app|version", "{}", json, false, false, "", {}},
    {"empty name", "", "{}", json, false, false, "", {}},

    // print_raw
    {"print",
     "print_raw",
     R"({"kind":"usb","address":"P","data":[0,1,255]})",
     json,
     true,
     true,
     "null",
     {"print_raw(usb,P,[0 1 255])"}},
    {"empty data",
     "print_raw",
     R"({"kind":"network","address":"1.2.3.4","data":[]})",
     json,
     true,
     true,
     "null",
     {"print_raw(network,1.2.3.4,[])"}},
    {"extra keys and key order",
     "print_raw",
     R"({"x":{"y":[1,2]},"data":[7],"address":"A","kind":"k","z":null})",
     json,
     true,
     true,
     "null",
     {"print_raw(k,A,[7])"}},
    {"a repeated key counts with its last value",
     "print_raw",
     R"({"kind":5,"kind":"usb","address":"P","data":[1000],"data":[1]})",
     json,
     true,
     true,
     "null",
     {"print_raw(usb,P,[1])"}},
    {"-0 is the integer 0",
     "print_raw",
     R"({"kind":"usb","address":"P","data":[-0]})",
     json,
     true,
     true,
     "null",
     {"print_raw(usb,P,[0])"}},
    {"missing data for usb",
     "print_raw",
     R"({"kind":"usb","address":"P"})",
     json,
     true,
     false,
     bad("data", "print_raw", "command print_raw missing required key data"),
     {}},
    {"missing data reported before a bad kind",
     "print_raw",
     R"({"kind":"USB","address":"P"})",
     json,
     true,
     false,
     bad("data", "print_raw", "command print_raw missing required key data"),
     {}},
    {"256",
     "print_raw",
     R"({"kind":"usb","address":"P","data":[1,256]})",
     json,
     true,
     false,
     bad("data", "print_raw", "invalid value: integer `256`, expected u8"),
     {}},
    {"-1",
     "print_raw",
     R"({"kind":"usb","address":"P","data":[-1]})",
     json,
     true,
     false,
     bad("data", "print_raw", "invalid value: integer `-1`, expected u8"),
     {}},
    {"1.5",
     "print_raw",
     R"({"kind":"usb","address":"P","data":[1.5]})",
     json,
     true,
     false,
     bad("data", "print_raw", "invalid type: floating point `1.5`, expected u8"),
     {}},
    {"255.0 is no integer",
     "print_raw",
     R"({"kind":"usb","address":"P","data":[255.0]})",
     json,
     true,
     false,
     bad("data", "print_raw", "invalid type: floating point `255.0`, expected u8"),
     {}},
    {"first bad element wins",
     "print_raw",
     R"({"kind":"usb","address":"P","data":[300,"x"]})",
     json,
     true,
     false,
     bad("data", "print_raw", "invalid value: integer `300`, expected u8"),
     {}},
    {"element: string",
     "print_raw",
     R"({"kind":"usb","address":"P","data":["7"]})",
     json,
     true,
     false,
     bad("data", "print_raw", R"(invalid type: string "7", expected u8)"),
     {}},
    {"element: sequence",
     "print_raw",
     R"({"kind":"usb","address":"P","data":[[1]]})",
     json,
     true,
     false,
     bad("data", "print_raw", "invalid type: sequence, expected u8"),
     {}},
    {"element: boolean",
     "print_raw",
     R"({"kind":"usb","address":"P","data":[true]})",
     json,
     true,
     false,
     bad("data", "print_raw", "invalid type: boolean `true`, expected u8"),
     {}},
    {"element: null",
     "print_raw",
     R"({"kind":"usb","address":"P","data":[null]})",
     json,
     true,
     false,
     bad("data", "print_raw", "invalid type: null, expected u8"),
     {}},
    {"data: string",
     "print_raw",
     R"({"kind":"usb","address":"P","data":"a\"b\n"})",
     json,
     true,
     false,
     bad("data", "print_raw", R"(invalid type: string "a\"b\n", expected a sequence)"),
     {}},
    {"data: map",
     "print_raw",
     R"({"kind":"usb","address":"P","data":{"0":1}})",
     json,
     true,
     false,
     bad("data", "print_raw", "invalid type: map, expected a sequence"),
     {}},
    {"data: null",
     "print_raw",
     R"({"kind":"usb","address":"P","data":null})",
     json,
     true,
     false,
     bad("data", "print_raw", "invalid type: null, expected a sequence"),
     {}},
    {"kind: null",
     "print_raw",
     R"({"kind":null,"address":"P","data":[]})",
     json,
     true,
     false,
     bad("kind", "print_raw", "invalid type: null, expected a string"),
     {}},
    {"kind: integer",
     "print_raw",
     R"({"kind":5,"address":"P","data":[]})",
     json,
     true,
     false,
     bad("kind", "print_raw", "invalid type: integer `5`, expected a string"),
     {}},
    {"address: boolean",
     "print_raw",
     R"({"kind":"usb","address":false,"data":[]})",
     json,
     true,
     false,
     bad("address", "print_raw", "invalid type: boolean `false`, expected a string"),
     {}},
    {"the first argument's fault is the one reported",
     "print_raw",
     R"({"address":1,"data":[999]})",
     json,
     true,
     false,
     bad("kind", "print_raw", "command print_raw missing required key kind"),
     {}},
    {"bytes payload",
     "print_raw",
     "\x1b@",
     bytes,
     true,
     false,
     bad("kind", "print_raw",
         "command print_raw expected a value for key kind but the IPC call used a bytes payload"),
     {}},
    {"array body",
     "print_raw",
     R"([{"kind":"usb","address":"P","data":[]}])",
     json,
     true,
     false,
     bad("kind", "print_raw", "command print_raw missing required key kind"),
     {}},
    {"string body",
     "print_raw",
     R"("kind")",
     json,
     true,
     false,
     bad("kind", "print_raw", "command print_raw missing required key kind"),
     {}},
    {"malformed JSON",
     "print_raw",
     R"({"kind":)",
     json,
     true,
     false,
     bad("kind", "print_raw",
         "parse error at line 1, column 9: syntax error while parsing value - unexpected end of "
         "input; expected '[', '{', or a literal"),
     {}},
    {"trailing garbage",
     "print_raw",
     R"({"kind":"usb","address":"P","data":[]} x)",
     json,
     true,
     false,
     bad("kind", "print_raw",
         "parse error at line 1, column 40: syntax error while parsing value - invalid literal; "
         "last read: '\"data\":[]} x'; expected end of input"),
     {}},
    {"body failure",
     "print_raw",
     R"({"kind":"usb","address":"refusing","data":[1]})",
     json,
     true,
     false,
     "spooler says no (0x80070709)",
     {"print_raw(usb,refusing,[1])"}},

    // read_scale
    {"scale",
     "read_scale",
     R"({"port":"COM3","baud":9600})",
     json,
     true,
     true,
     R"("12.5 kg")",
     {"read_scale(COM3,9600)"}},
    {"largest baud",
     "read_scale",
     R"({"port":"p","baud":4294967295})",
     json,
     true,
     true,
     R"("12.5 kg")",
     {"read_scale(p,4294967295)"}},
    {"baud as a string",
     "read_scale",
     R"({"port":"COM3","baud":"9600"})",
     json,
     true,
     false,
     bad("baud", "read_scale", R"(invalid type: string "9600", expected u32)"),
     {}},
    {"baud too large",
     "read_scale",
     R"({"port":"COM3","baud":4294967296})",
     json,
     true,
     false,
     bad("baud", "read_scale", "invalid value: integer `4294967296`, expected u32"),
     {}},
    {"baud negative",
     "read_scale",
     R"({"port":"COM3","baud":-9600})",
     json,
     true,
     false,
     bad("baud", "read_scale", "invalid value: integer `-9600`, expected u32"),
     {}},
    {"baud fractional",
     "read_scale",
     R"({"port":"COM3","baud":9600.0})",
     json,
     true,
     false,
     bad("baud", "read_scale", "invalid type: floating point `9600.0`, expected u32"),
     {}},
    {"baud null",
     "read_scale",
     R"({"port":"COM3","baud":null})",
     json,
     true,
     false,
     bad("baud", "read_scale", "invalid type: null, expected u32"),
     {}},
    {"baud beyond every integer",
     "read_scale",
     R"({"port":"COM3","baud":1e30})",
     json,
     true,
     false,
     bad("baud", "read_scale", "invalid type: floating point `1e+30`, expected u32"),
     {}},
    {"a number beyond a double makes the JSON malformed",
     "read_scale",
     R"({"port":"COM3","baud":1e400})",
     json,
     true,
     false,
     bad("port", "read_scale", "number overflow parsing '1e400'"),
     {}},
    {"missing baud after port",
     "read_scale",
     R"({"port":"COM3"})",
     json,
     true,
     false,
     bad("baud", "read_scale", "command read_scale missing required key baud"),
     {}},
    {"missing baud after a bad port",
     "read_scale",
     R"({"port":1})",
     json,
     true,
     false,
     bad("port", "read_scale", "invalid type: integer `1`, expected a string"),
     {}},
    {"neither key",
     "read_scale",
     "{}",
     json,
     true,
     false,
     bad("port", "read_scale", "command read_scale missing required key port"),
     {}},
    {"number body",
     "read_scale",
     "5",
     json,
     true,
     false,
     bad("port", "read_scale", "command read_scale missing required key port"),
     {}},
    {"scale bytes payload",
     "read_scale",
     "",
     bytes,
     true,
     false,
     bad("port", "read_scale",
         "command read_scale expected a value for key port but the IPC call used a bytes payload"),
     {}},
};

// Lets GoogleTest show a failing row by its short name.
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.what;
}

// Replaces whatever GoogleTest does not allow in a test name: "data: map" becomes "data__map". Two
// descriptions that differ only in punctuation would end up with the same name, which GoogleTest
// rejects.
std::string test_name(const char* what) {
  std::string name = what;
  for (char& c : name) {
    // The cast is needed because isalnum is undefined for negative values, and plain char may be
    // signed.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class DispatchTable : public ::testing::TestWithParam<Row> {};

TEST_P(DispatchTable, AnswersAndCalls) {
  const Row& row = GetParam();
  // A new recorder per row, so that calls holds only what this request caused.
  Recorder recorder;
  const Dispatched out = run(recorder.bodies(), row.command, row.body, row.kind);
  EXPECT_EQ(out.handled, row.handled);
  // Checked before the early return, so a row that isn't handled also proves that no body ran.
  EXPECT_EQ(recorder.calls, row.calls);
  if (!row.handled) {
    // An unhandled command must stay unanswered, which leaves the reply to the caller. The row's
    // ok and payload mean nothing in this case.
    EXPECT_TRUE(out.answers.empty());
    return;
  }
  // Must be an ASSERT, since the lines below index the first answer.
  ASSERT_EQ(out.answers.size(), 1u) << "exactly one answer, given before returning";
  EXPECT_EQ(out.answers[0].ok, row.ok);
  EXPECT_EQ(out.answers[0].payload, row.payload);
}

// Each row becomes a test of its own, so a new row needs only an entry in kRows.
INSTANTIATE_TEST_SUITE_P(Requests, DispatchTable, ::testing::ValuesIn(kRows),
                         [](const auto& row_info) { return test_name(row_info.param.what); });

TEST(Dispatch, AnswersAreCompactJsonOfTheSuccessValue) {
  Recorder recorder;
  recorder.printers = {{"چاپگر \"A\"", "usb", "چاپگر \"A\""}, {"B", "usb", "B"}};
  // Holds a real tab and real quotes; the answer must show them as \t and \" inside a quoted JSON
  // string.
  recorder.scale_result = std::string("1.5\t\"kg\"");
  auto list = run(recorder.bodies(), "list_printers", "{}");
  ASSERT_EQ(list.answers.size(), 1u);
  EXPECT_EQ(list.answers[0].payload,
            R"([{"name":"چاپگر \"A\"","kind":"usb","address":"چاپگر \"A\""},)"
            R"({"name":"B","kind":"usb","address":"B"}])");
  auto scale = run(recorder.bodies(), "read_scale", R"({"port":"p","baud":1})");
  ASSERT_EQ(scale.answers.size(), 1u);
  EXPECT_EQ(scale.answers[0].payload, R"("1.5\t\"kg\"")");

  // With no printers the answer is an empty array, not null. The bodies are taken from the
  // recorder again after the change.
  recorder.printers.clear();
  list = run(recorder.bodies(), "list_printers", "{}");
  // at(0) throws if there is no answer, where [0] would be undefined behaviour.
  EXPECT_EQ(list.answers.at(0).payload, "[]");
}

// The arguments are valid, so only the empty body can be the cause. The command then behaves like
// an unknown name: not handled and not answered, rather than answered with an error.
TEST(Dispatch, ABodyNotWiredMakesItsCommandUnknown) {
  Recorder recorder;
  CommandBodies bodies = recorder.bodies();
  bodies.read_scale = nullptr;
  const Dispatched out = run(bodies, "read_scale", R"({"port":"p","baud":1})");
  EXPECT_FALSE(out.handled);
  EXPECT_TRUE(out.answers.empty());
}

// Goes through dispatch_app_command instead of a Recorder, so it sees the bodies that the
// application itself wires up. The check applies only while KELO_HAVE_SCALE is undefined.
TEST(Dispatch, ScaleIsUnreachableFromTheAppHandlerUntilItsBodyIsBuilt) {
#ifndef KELO_HAVE_SCALE
  // The request carries its own answer callback, which fails the test if it is called at all.
  // Together with the false result below, this shows that the request was left untouched.
  fw::InvokeRequest request{"read_scale", fw::BodyKind::json, R"({"port":"p","baud":1})",
                            [](fw::InvokeAnswer) { ADD_FAILURE() << "answered"; }};
  EXPECT_FALSE(dispatch_app_command(request));
#else
  // Reports the test as skipped, so that a build with the scale body doesn't count it as passed.
  GTEST_SKIP() << "the scale body is wired";
#endif
}

}  // namespace
}  // namespace kelo::test
