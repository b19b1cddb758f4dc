#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "process_io.h"
#include "request_input.h"

namespace {

struct Parsed {
  int count = -1;
  bool arraySet = false;
  std::vector<std::string> args;
  bool nullAfterLast = false;
  std::string errors;
  int refused = -1;  // CgiRequestRefused() after the call
};

// Runs ParseCgiRequest with standard error captured, copies the result and
// frees it.
Parsed parse(const char *method) {
  Parsed p;
  static char *markerEntry = nullptr;
  char **const marker = &markerEntry;  // "not set"
  char **array = marker;
  {
    CapturedFd err(2);
    ParseCgiRequest(&p.count, &array, method);
    p.errors = err.finish();
  }
  p.refused = CgiRequestRefused();
  p.arraySet = array != marker;
  if (p.arraySet && array) {
    for (int i = 0; i < p.count; i++) p.args.push_back(array[i]);
    p.nullAfterLast = array[p.count] == nullptr;
    FreeArgArray(&array, p.count);
    EXPECT_EQ(array, nullptr);
  }
  return p;
}

// What standard input still holds.
std::string restOfStdin() {
  std::string rest;
  char block[4096];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, stdin)) > 0) rest.append(block, n);
  return rest;
}

TEST(RequestParse, GetQueryStrings) {
  struct Row {
    const char *query;
    std::vector<std::string> args;
  } rows[] = {
      {"postcode=AB1+2CD&&property=3&", {"postcode=AB1+2CD", "property=3"}},
      {"", {}},
      {"&&&", {}},
      {"a", {"a"}},
      {"&-help&x=%41", {"-help", "x=%41"}},        // no decoding when splitting
      {"a=b\r\n&c=d\n", {"a=b", "c=d"}},           // raw line breaks never reach an argument
      {"a=1&=&b", {"a=1", "=", "b"}},
  };
  for (const Row &r : rows) {
    ScopedEnv query("QUERY_STRING", r.query);
    Parsed p = parse("GET");
    EXPECT_EQ(p.count, static_cast<int>(r.args.size())) << "query '" << r.query << "'";
    EXPECT_TRUE(p.arraySet) << r.query;
    EXPECT_TRUE(p.nullAfterLast) << r.query;
    EXPECT_EQ(p.args, r.args) << "query '" << r.query << "'";
    EXPECT_EQ(p.errors, "") << r.query;
  }
}

// The whole body, CONTENT_LENGTH bytes, is read whatever part of it is
// used; nothing beyond it is.
TEST(RequestParse, PostBodies) {
  const std::string bodyAtCap = "x=" + std::string(CGI_MAX_BODY - 2, 'y');
  const std::string capText = std::to_string(CGI_MAX_BODY);
  // Past the line feed, more than stdio reads at a time.
  const std::string lineFeedEarly = "x=1\n" + std::string(CGI_MAX_BODY - 4, '&');
  struct Row {
    const char *name;
    const char *length;
    std::string input;  // standard input: the body and what follows it
    std::vector<std::string> args;
    std::string rest;   // what standard input holds afterwards
  } rows[] = {
      {"exact length", "16", "postcode=AB1+2CD", {"postcode=AB1+2CD"}, ""},
      {"shorter length", "10", "postcode=AB1+2CD", {"postcode=A"}, "B1+2CD"},
      {"stops after the line feed", "11", "a=1&b=2\nc=3&d=4", {"a=1", "b=2"}, "&d=4"},
      {"CR LF at the end", "5", "a=1\r\n", {"a=1"}, ""},
      {"zero", "0", "a=1", {}, "a=1"},
      {"not a number", "abc", "a=1", {}, "a=1"},
      {"leading number", "3xyz", "a=1&b", {"a=1"}, "&b"},
      {"negative", "-5", "a=1", {}, "a=1"},
      {"body at the cap arrives whole", capText.c_str(), bodyAtCap + "TAIL", {bodyAtCap}, "TAIL"},
      {"body at the cap, line feed first", capText.c_str(), lineFeedEarly + "TAIL", {"x=1"},
       "TAIL"},
  };
  for (const Row &r : rows) {
    ScopedEnv length("CONTENT_LENGTH", r.length);
    StdinFrom in(r.input);
    Parsed p = parse("POST");
    EXPECT_EQ(p.args, r.args) << r.name;
    EXPECT_EQ(p.count, static_cast<int>(r.args.size())) << r.name;
    EXPECT_TRUE(p.nullAfterLast) << r.name;
    EXPECT_EQ(p.errors, "") << r.name;
    EXPECT_EQ(p.refused, 0) << r.name;
    const std::string rest = restOfStdin();
    EXPECT_TRUE(rest == r.rest) << r.name << ": standard input still holds " << rest.size()
                                << " bytes, from '" << rest.substr(0, 20) << "'";
  }
}

TEST(RequestParse, FailuresLeaveNoArguments) {
  const char kInput[] = "a=1\n";
  struct Row {
    const char *name;
    const char *method;
    const char *query;   // null: unset
    const char *length;  // null: unset
    const char *message;
    int refused;         // CgiRequestRefused(): the program answers its error document
    const char *rest;    // what standard input holds afterwards
  } rows[] = {
      {"GET without QUERY_STRING", "GET", nullptr, "5", "Query string env var is null\n", 0, kInput},
      {"POST without CONTENT_LENGTH", "POST", "a=1", nullptr, "Content length env var is null\n", 0,
       kInput},
      {"unknown method", "PUT", "a=1", "5", "Unknown request method: PUT\n", 0, kInput},
      {"case-sensitive", "get", "a=1", "5", "Unknown request method: get\n", 0, kInput},
      {"empty method", "", "a=1", "5", "Unknown request method: \n", 0, kInput},
      {"null method", nullptr, "a=1", "5", "Unknown request method: \n", 0, kInput},
      {"no log lines from the method", "GET\r\nFAKE ENTRY", "a=1", "5",
       "Unknown request method: GETFAKE ENTRY\n", 0, kInput},
      // A body longer than the cap is refused whole, never read cut; what
      // came of it is taken in all the same.
      {"just over the cap", "POST", nullptr, "65537",
       "Request refused: CONTENT_LENGTH 65537 is over the 65536 bytes a request may hold\n",
       1, ""},
      {"far over the cap", "POST", nullptr, "4000000000",
       "Request refused: CONTENT_LENGTH 4000000000 is over the 65536 bytes a request may hold\n",
       1, ""},
      {"overflowing number", "POST", nullptr, "999999999999999999999999999",
       "Request refused: CONTENT_LENGTH 999999999999999999999999999 is over the 65536 bytes a "
       "request may hold\n",
       1, ""},
      {"no log lines from the length", "POST", nullptr, "70000\nFAKE",
       "Request refused: CONTENT_LENGTH 70000FAKE is over the 65536 bytes a request may hold\n",
       1, ""},
      // A body that ends before its declared length: the client went away.
      {"body short", "POST", nullptr, "60000",
       "Request refused: the body ended after 4 of the 60000 bytes of CONTENT_LENGTH\n", 1, ""},
      {"body one byte short, after its line feed", "POST", nullptr, "5",
       "Request refused: the body ended after 4 of the 5 bytes of CONTENT_LENGTH\n", 1, ""},
  };
  for (const Row &r : rows) {
    ScopedEnv query("QUERY_STRING", r.query);
    ScopedEnv length("CONTENT_LENGTH", r.length);
    StdinFrom in(kInput);
    Parsed p = parse(r.method);
    EXPECT_EQ(p.count, 0) << r.name;
    EXPECT_FALSE(p.arraySet) << r.name;
    EXPECT_EQ(p.errors, r.message) << r.name;
    EXPECT_EQ(p.refused, r.refused) << r.name;
    EXPECT_EQ(restOfStdin(), r.rest) << r.name;
  }
  // A refusal is the last request's only.
  ScopedEnv query("QUERY_STRING", "a=1");
  EXPECT_EQ(parse("GET").refused, 0);
}

TEST(RequestParse, FreeArgArraySkipsNullEntries) {
  char **array = static_cast<char **>(std::malloc(4 * sizeof(char *)));
  array[0] = strdup("a=1");
  array[1] = nullptr;
  array[2] = strdup("b=2");
  array[3] = nullptr;
  FreeArgArray(&array, 3);  // the sanitizer build reports leaks and double frees
  EXPECT_EQ(array, nullptr);
  FreeArgArray(&array, 3);  // a freed (null) array is left alone
  FreeArgArray(nullptr, 0);
}

TEST(RequestArgs, CheckOption) {
  struct Row {
    const char *argument;
    int max;
    int result;
    const char *option;  // expected when result is 1
  } rows[] = {
      {"-Help", 20, 1, "help"},     {"help", 20, 0, nullptr},    {"-", 20, 1, ""},
      {"-ABCDEF", 3, 1, "abc"},     {"-%41b", 20, 1, "Ab"},      // lower-cased, then decoded
      {"-a%0Ab%0d", 20, 1, "ab"},   {"-x+y", 20, 1, "x y"},      {"", 20, 0, nullptr},
  };
  for (const Row &r : rows) {
    char option[64];
    std::memset(option, '#', sizeof option);
    EXPECT_EQ(CheckOption(option, r.argument, r.max), r.result) << r.argument;
    if (r.result)
      EXPECT_STREQ(option, r.option) << r.argument;
    else
      EXPECT_EQ(option[0], '#') << r.argument << ": option touched";
  }
}

TEST(RequestArgs, CheckParam) {
  const std::string x253(253, 'x'), x254(254, 'x'), x255(255, 'x');
  struct Row {
    std::string argument;
    int result;
    std::string name, value;
  } rows[] = {
      {"Postcode=ab1%202cd", 1, "postcode", "ab1 2cd"},
      {"a%3Db=c", 1, "a%3db", "c"},                      // the name is not decoded
      {"postcode=", 1, "postcode", ""},
      {"postcode", 0, "", ""},
      {"=v", 1, "", "v"},
      {"a=b=c", 1, "a", "b=c"},
      {"Property=Flat+1%2C+Rose+Court", 1, "property", "Flat 1, Rose Court"},
      {"averyveryverylongparametername=1", 1, "averyveryverylongpar", "1"},
      {"v=" + x255 + "yyy", 1, "v", x255},                // value cut at 255
      {"v=" + x253 + "%41", 1, "v", x253 + "\x04"},       // cut first: "%4" is left
      {"v=" + x254 + "%41", 1, "v", x254},                // a lone "%" at the end
      {"bad%0Aname=v%0Aal%0D%0a", 1, "bad%0aname", "val"},
      {"na\r\nme=va\nl", 1, "name", "val"},               // no line break, raw or decoded
  };
  for (const Row &r : rows) {
    char name[64], value[512];
    std::memset(name, '#', sizeof name);
    std::memset(value, '#', sizeof value);
    EXPECT_EQ(CheckParam(name, value, r.argument.c_str(), 20, 255), r.result) << r.argument;
    if (r.result) {
      EXPECT_EQ(std::string(name), r.name) << r.argument;
      EXPECT_EQ(std::string(value), r.value) << r.argument;
    } else {
      EXPECT_EQ(name[0], '#') << r.argument;
      EXPECT_EQ(value[0], '#') << r.argument;
    }
  }
}

TEST(RequestDecode, HTMLDecode) {
  const std::string plus1025 = std::string(1024, 'a') + "+";
  struct Row {
    std::string source, decoded;
  } rows[] = {
      {"a+b", "a b"},
      {"%41%42", "AB"},
      {"%zz", ""},
      {"x%zzy", "xy"},
      {"%4g", "\x04"},
      {"%00", ""},
      {"%2B", "+"},
      {"%25", "%"},
      {"%2541", "%41"},                 // a decoded byte is not looked at again
      {"a\x10" "b\x13" "c", "abc"},     // raw 0x10 and 0x13 dropped
      {"%10%13", "\x10\x13"},           // decoded ones stay
      {"a%0Ab%0Dc\nd\re", "abcde"},     // line feeds and returns never come out
      {"ab%", "ab"},
      {"ab%4", "ab\x04"},
      {"%e9t%C3%A9", "\xe9t\xc3\xa9"},
      {plus1025, plus1025},             // more than 1024 characters: not decoded
  };
  for (const Row &r : rows) {
    std::vector<char> target(r.source.size() + 1, '#');
    target.back() = '\0';
    HTMLDecode(target.data(), r.source.c_str());
    EXPECT_EQ(std::string(target.data()), r.source.size() > 1024 ? std::string(r.source.size(), '#')
                                                                  : r.decoded)
        << r.source.substr(0, 40);
    std::vector<char> inPlace(r.source.c_str(), r.source.c_str() + r.source.size() + 1);
    DecodeURLChars(inPlace.data());
    EXPECT_EQ(std::string(inPlace.data()), r.decoded) << "in place: " << r.source.substr(0, 40);
  }
  // An empty source leaves the target unwritten.
  char target[4] = "xyz";
  HTMLDecode(target, "");
  EXPECT_STREQ(target, "xyz");
  HTMLDecode(nullptr, "a");
  HTMLDecode(target, nullptr);
  EXPECT_STREQ(target, "xyz");
}

TEST(RequestDecode, HexHelpers) {
  struct HexRow {
    const char *source, *digits;
  } onlyHex[] = {{"1f", "1F"}, {"zz", ""}, {"a-b+c9x", "ABC9"}, {"", ""}};
  for (const HexRow &r : onlyHex) {
    char out[16];
    OnlyHex(out, r.source);
    EXPECT_STREQ(out, r.digits) << r.source;
  }
  char same[] = "g1h2";
  OnlyHex(same, same);
  EXPECT_STREQ(same, "12");

  struct ValueRow {
    const char *text;
    uint32_t value;
  } values[] = {
      {"1F", 0x1F},       {"ff", 0xFF},          {"", 0},
      {"g1", 0},          {"12G4", 0x12},        {"FFFFFFFF", 0xFFFFFFFFu},
      {"123456789", 0x23456789u},
  };
  for (const ValueRow &r : values) EXPECT_EQ(HexStringToValue(r.text), r.value) << r.text;
  EXPECT_EQ(HexStringToValue(nullptr), 0u);
}

}  // namespace
