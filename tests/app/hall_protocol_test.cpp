// The hall client's address, the reading of the hall's answers, and their
// texts on a terminal.
#include "app/hall_protocol.h"

#include <gtest/gtest.h>

namespace {

// One URL and what hallAddress must make of it; for a refused URL the address stays empty and is
// not compared.
struct AddressCase {
  const char* url;
  bool valid;
  HallAddress address;
};

class HallAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(HallAddressTest, OnlyASchemeAHostAndAPort) {
  const AddressCase& c = GetParam();
  SCOPED_TRACE(c.url);
  const auto address = hallAddress(c.url);
  // ASSERT rather than EXPECT, because the comparison below dereferences the result and must not
  // run when a valid URL was refused. The message shows the address wrongly accepted or the reason
  // for the refusal.
  ASSERT_EQ(bool(address), c.valid) << (address ? hallUrl(*address) : address.failure().message);
  if (c.valid) {
    EXPECT_EQ(*address, c.address);
  }
}

// A missing port comes from the scheme, 80 for http and 443 for https; the scheme may be in
// capitals, one closing slash is allowed, and an IPv6 host keeps its brackets. The refused ones
// probe the edges: ports 0 and 65536 on either side of the range, a colon with no port after it,
// an empty host, and anything beyond the port such as a path, query or fragment.
INSTANTIATE_TEST_SUITE_P(
    Urls, HallAddressTest,
    ::testing::Values(
        AddressCase{"http://127.0.0.1:8090", true, {false, "127.0.0.1", 8090}},
        AddressCase{"http://127.0.0.1:8090/", true, {false, "127.0.0.1", 8090}},
        AddressCase{"HTTP://hall.example.org", true, {false, "hall.example.org", 80}},
        AddressCase{"https://hall.example.org", true, {true, "hall.example.org", 443}},
        AddressCase{"http://[::1]:9000", true, {false, "[::1]", 9000}},
        AddressCase{"http://[::1]", true, {false, "[::1]", 80}},
        AddressCase{"http://127.0.0.1:65535", true, {false, "127.0.0.1", 65535}},
        AddressCase{"http://127.0.0.1:65536", false, {}},
        AddressCase{"http://127.0.0.1:0", false, {}}, AddressCase{"http://127.0.0.1:", false, {}},
        AddressCase{"http://127.0.0.1:80x", false, {}}, AddressCase{"http://[::1]:", false, {}},
        AddressCase{"http://[::1]x", false, {}}, AddressCase{"http://[]", false, {}},
        AddressCase{"http://", false, {}}, AddressCase{"http:///", false, {}},
        AddressCase{"http://:8090", false, {}}, AddressCase{"http://-x", false, {}},
        AddressCase{"http://host/path", false, {}}, AddressCase{"http://host//", false, {}},
        AddressCase{"http://host?x=1", false, {}}, AddressCase{"http://host#top", false, {}},
        AddressCase{"http://user@host", false, {}}, AddressCase{"http://host name", false, {}},
        AddressCase{"ftp://host", false, {}}, AddressCase{"host:8090", false, {}},
        AddressCase{"", false, {}}));

// The port is written out even where it is the scheme's default, as 443 is for https.
TEST(HallUrl, NamesSchemeHostAndPort) {
  EXPECT_EQ(hallUrl({false, "127.0.0.1", 8090}), "http://127.0.0.1:8090");
  EXPECT_EQ(hallUrl({true, "[::1]", 443}), "https://[::1]:443");
}

struct JsonCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters and digits
  // only.
  const char* name;
  std::string text;
  bool valid;
  // Values are compared as text: a number keeps its spelling, and a nested object or array leaves
  // an empty string under its key.
  std::map<std::string, std::string> fields;
};

class FlatJsonTest : public ::testing::TestWithParam<JsonCase> {};

TEST_P(FlatJsonTest, ReadsTheFieldsOfAnAnswer) {
  const JsonCase& c = GetParam();
  const auto fields = flatJsonObject(c.text);
  // Stops here on a mismatch, so that the fields are read only from a result that has them.
  ASSERT_EQ(bool(fields), c.valid) << (fields ? "" : fields.failure().message);
  if (c.valid) {
    EXPECT_EQ(*fields, c.fields);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FlatJsonTest,
    ::testing::Values(JsonCase{"AnEntry",
                               R"( {"id": 7, "name": "Bo", "score": 1234, "level": 3} )",
                               true,
                               {{"id", "7"}, {"name", "Bo"}, {"score", "1234"}, {"level", "3"}}},
                      JsonCase{"Empty", "{}", true, {}},
                      JsonCase{"Escapes",
                               R"({"error":"a \"b\" \\ \/ \n\t\u00e9\u263a\ud83d\ude00"})",
                               true,
                               {{"error", "a \"b\" \\ / \n\t\u00e9\u263a\U0001F600"}}},
                      JsonCase{
                          "NestedValuesArePassedOver",
                          R"({"x": {"y": [1, {"z": "}"}]}, "n": -1.5e3, "t": true, "e": null})",
                          true,
                          {{"x", ""}, {"n", "-1.5e3"}, {"t", "true"}, {"e", "null"}}},
                      JsonCase{"AnArrayIsNoObject", "[1]", false, {}},
                      JsonCase{"HtmlIsNoObject", "<html>502 Bad Gateway</html>", false, {}},
                      JsonCase{"NoText", "", false, {}},
                      JsonCase{"AnUnendedString", R"({"error": "abc)", false, {}},
                      JsonCase{"AnUnendedObject", R"({"id": 1)", false, {}},
                      JsonCase{"TextAfterTheObject", R"({"id": 1} x)", false, {}},
                      JsonCase{"ARawControlCharacter", "{\"e\": \"a\nb\"}", false, {}},
                      JsonCase{"AnUnknownEscape", R"({"e": "\x41"})", false, {}},
                      JsonCase{"HalfASurrogatePair", R"({"e": "\ud83d"})", false, {}},
                      JsonCase{"ALoneLowSurrogate", R"({"e": "\ude00"})", false, {}},
                      JsonCase{"AShortEscape", R"({"e": "\u00"})", false, {}},
                      JsonCase{"ABareWord", R"({"e": yes})", false, {}},
                      JsonCase{"APlusNumber", R"({"e": +1})", false, {}},
                      JsonCase{"NotANumber", R"({"e": nan})", false, {}},
                      JsonCase{"AKeyThatIsNoString", R"({1: 2})", false, {}},
                      JsonCase{"TooDeep",
                               "{\"e\": " + std::string(100, '[') + std::string(100, ']') + "}",
                               false,
                               {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalLine, ControlCharactersCannotReachTheTerminal) {
  // Escape, carriage return, line feed and delete each turn into one '?'. The "[2J" stays, being
  // plain text once the escape before it is gone.
  EXPECT_EQ(terminalLine("Bo \x1b[2J\r\n\x7f."), "Bo ?[2J???.");
  // U+009B is a terminal's control sequence introducer too.
  EXPECT_EQ(terminalLine("a\xc2\x9b"
                         "b \xc3\xa9"),
            "a?b \xc3\xa9");
}

TEST(TerminalLine, ALongTextIsCutBetweenCharacters) {
  // The limit counts the bytes kept of the text; the three dots come on top of it.
  EXPECT_EQ(terminalLine("abcdef", 4), "abcd...");
  // The é takes the fourth and fifth bytes, so a cut after four would halve it; the text ends
  // before it, at three.
  EXPECT_EQ(terminalLine("abc\xc3\xa9xyz", 4), "abc...");
  // A text of exactly the limit is not cut and gets no dots.
  EXPECT_EQ(terminalLine("abcd", 4), "abcd");
}

}  // namespace
