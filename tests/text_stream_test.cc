// Text stream readers and number columns: terminators written by hand and
// through the writer, value limits, end of text, and the step codes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lookup_context.h"
#include "text_stream.h"
#include "text_stream_writer.h"

namespace {

// A text and its stream cursor.
struct Stream {
  std::string text;
  const char *pos;
  int16_t pending = 0;
  explicit Stream(std::string t) : text(std::move(t)), pos(text.c_str()) {}
  Stream(const Stream &) = delete;
  Stream &operator=(const Stream &) = delete;

  // The next value; `out` has exactly max + 1 bytes so that the sanitizer
  // sees any write past them.
  std::string next(int max = 300) {
    std::vector<char> out(static_cast<size_t>(max) + 1, '#');
    ReadString(out.data(), max, &pos, &pending);
    return std::string(out.data());
  }
  bool atEnd() const { return pos == text.c_str() + text.size() && pending == 0; }
};

std::string describe(const std::vector<std::string> &values) {
  std::string s;
  for (const std::string &v : values) s += "[" + v + "]";
  return s;
}

std::vector<int32_t> column(const std::string &text, int mode, int count, int capacity = -1) {
  Stream s(text + "~");
  std::vector<int32_t> values(static_cast<size_t>(capacity < 0 ? count : capacity));
  StringToNumArray(static_cast<int16_t>(count), mode, values.data(),
                   static_cast<uint16_t>(values.size()), &s.pos, &s.pending);
  return values;
}

TEST(TextStream, ValuesAndTerminatorsWrittenByHand) {
  struct Row {
    std::string text;
    std::vector<std::string> values;
  } rows[] = {
      {"ab~cd<ef>gh~", {"ab", "cd", "", "ef", "", "", "gh"}},
      {"x*03y~", {"x", "", "", "y"}},
      {"x=/y~", {"x", "", "", "y"}},
      {"x*01y~", {"x", "y"}},
      {"x=-y~", {"x", "y"}},
      {"<~", {"", "", ""}},
      // "*00" and "=," are no terminators: passed over, the value goes on.
      {"x*00y~z~", {"xy", "z"}},
      {"x=,y~z~", {"xy", "z"}},
      {"x= y~", {"xy"}},          // '=' with a character below '-'
      {"x*G1y~", {"xy"}},         // no hex digit: no terminator
      // CR and LF are skipped anywhere, also inside a terminator's argument.
      {"a\r\nb~\nc\r~", {"ab", "c"}},
      {"x*0\r\n3y~", {"x", "", "", "y"}},
      {"x=\n/y~", {"x", "", "", "y"}},
  };
  for (const Row &r : rows) {
    Stream s(r.text);
    std::vector<std::string> got;
    for (size_t i = 0; i < r.values.size(); i++) got.push_back(s.next());
    EXPECT_EQ(got, r.values) << r.text << " read " << describe(got);
    EXPECT_TRUE(s.atEnd()) << r.text;
    EXPECT_EQ(s.next(), "") << r.text;
  }
}

TEST(TextStream, RunsOfEmptyValuesWrittenByHand) {
  struct Row {
    std::string text;   // "x", a terminator, "y~"
    int empties;
  } rows[] = {
      {"x~y~", 0},   {"x<y~", 1},     {"x>y~", 2},      {"x\\y~", 255},
      {"x*02y~", 1}, {"x*0ay~", 9},   {"x*0Ay~", 9},    {"x*FFy~", 254},
      {"x*ffy~", 254}, {"x*3Gy~", 2}, {"x=.y~", 1},     {"x=~y~", 81},
      {"x=\xFFy~", 210},
  };
  for (const Row &r : rows) {
    Stream s(r.text);
    EXPECT_EQ(s.next(), "x") << r.text;
    EXPECT_EQ(s.pending, r.empties) << r.text;
    int empties = 0;
    std::string v;
    while ((v = s.next()).empty() && empties <= 300) empties++;
    EXPECT_EQ(empties, r.empties) << r.text;
    EXPECT_EQ(v, "y") << r.text;
  }
}

TEST(TextStream, PendingValuesDoNotMoveTheCursor) {
  Stream s("a>b~c~");
  EXPECT_EQ(s.next(), "a");
  const char *after = s.pos;
  EXPECT_EQ(s.pending, 2);
  EXPECT_EQ(s.next(), "");
  EXPECT_EQ(s.pos, after);
  EXPECT_EQ(s.next(), "");
  EXPECT_EQ(s.pos, after);
  EXPECT_EQ(s.next(), "b");
  // Called without an output, ReadString only resets the pending count.
  Stream t("a>b~");
  EXPECT_EQ(t.next(), "a");
  const char *at = t.pos;
  EXPECT_EQ(ReadString(nullptr, 5, &t.pos, &t.pending), nullptr);
  EXPECT_EQ(t.pending, 0);
  EXPECT_EQ(t.pos, at);
  EXPECT_EQ(t.next(), "b");
}

TEST(TextStream, LongValuesAreCutAndAlwaysTerminated) {
  struct Row {
    int max;
    std::string first;
  } rows[] = {{0, ""}, {1, "a"}, {3, "abc"}, {5, "abcde"}, {6, "abcdef"}, {7, "abcdef"}};
  for (const Row &r : rows) {
    Stream s("abcdef~gh~");
    // out has exactly max + 1 bytes: a value of max characters or more
    // still gets its terminator inside them.
    EXPECT_EQ(s.next(r.max), r.first) << "max " << r.max;
    EXPECT_EQ(s.next(r.max), std::string("gh").substr(0, static_cast<size_t>(r.max)))
        << "max " << r.max;
  }
}

TEST(TextStream, EndOfTextGivesEmptyValues) {
  // A text ending inside a value or inside a terminator's argument: the
  // value ends at the text's end and the cursor stays on its NUL.
  struct Row {
    std::string text;
    std::string value;
  } rows[] = {{"", ""}, {"abc", "abc"}, {"ab*", "ab"}, {"ab*0", "ab"}, {"ab*\r", "ab"},
              {"ab=", "ab"}, {"ab=\n", "ab"}, {"\r\n", ""}, {"ab\r", "ab"}};
  for (const Row &r : rows) {
    Stream s(r.text);
    EXPECT_EQ(s.next(), r.value) << r.text;
    EXPECT_TRUE(s.atEnd()) << r.text;
    for (int i = 0; i < 3; i++) EXPECT_EQ(s.next(), "") << r.text;
    EXPECT_TRUE(s.atEnd()) << r.text;
  }
  // A stream that was never pointed at a text.
  const char *none = nullptr;
  int16_t pending = 0;
  char out[4] = "zz";
  EXPECT_STREQ(ReadString(out, 3, &none, &pending), "");
}

TEST(TextStream, WriterRoundTripEveryCoding) {
  // Runs of empty values of many lengths, at the start, inside and at the end.
  std::vector<std::string> values;
  const int runs[] = {1, 0, 1, 2, 3, 80, 81, 82, 200, 254, 255, 256, 300, 510, 600, 4};
  int n = 0;
  for (int run : runs) {
    for (int i = 0; i < run; i++) values.push_back("");
    values.push_back("V" + std::to_string(n++));
  }
  for (int i = 0; i < 5; i++) values.push_back("");

  struct Row {
    tvxw::EmptyRun coding;
    const char *name;
    const char *mustHold;      // characters the coding must have used
    const char *mustNotHold;   // run codes it must not have used
  } rows[] = {
      {tvxw::EmptyRun::Auto, "auto", "~<>\\*", "="},
      {tvxw::EmptyRun::Tilde, "tilde", "~", "<>\\*="},
      {tvxw::EmptyRun::Less, "less", "<", ">\\*="},
      {tvxw::EmptyRun::Greater, "greater", "><", "\\*="},
      {tvxw::EmptyRun::Backslash, "backslash", "\\~", "<>*="},
      {tvxw::EmptyRun::Star, "star", "*", "~<>\\="},
      {tvxw::EmptyRun::Equals, "equals", "=", "~<>\\*"},
  };
  for (const Row &r : rows) {
    std::string text;
    ASSERT_TRUE(tvxw::buildTextStream(values, r.coding, &text)) << r.name;
    for (const char *c = r.mustHold; *c; c++)
      EXPECT_NE(text.find(*c), std::string::npos) << r.name << " lacks " << *c;
    for (const char *c = r.mustNotHold; *c; c++) {
      // Equals and Star spell their counts with characters of their own.
      if (r.coding == tvxw::EmptyRun::Equals || r.coding == tvxw::EmptyRun::Star) break;
      EXPECT_EQ(text.find(*c), std::string::npos) << r.name << " holds " << *c;
    }
    Stream s(text);
    for (size_t i = 0; i < values.size(); i++) ASSERT_EQ(s.next(), values[i]) << r.name << " value " << i;
    EXPECT_EQ(s.next(), "") << r.name;
  }
  std::string text;
  EXPECT_FALSE(tvxw::buildTextStream({"A~B"}, tvxw::EmptyRun::Auto, &text));
  EXPECT_FALSE(tvxw::buildTextStream({"A\nB"}, tvxw::EmptyRun::Auto, &text));
}

// A number as a long reads it: held at the range of the host's long.
long heldToLong(long long n) { return n > LONG_MAX ? LONG_MAX : n < LONG_MIN ? LONG_MIN : static_cast<long>(n); }

TEST(TextStream, NumbersAndTheirLimits) {
  struct Row {
    std::string value;
    long long number;  // the value's number (LLONG_MAX or LLONG_MIN beyond them)
  } rows[] = {
      {"42", 42},
      {"  -42", -42},
      {"+7", 7},
      {"", 0},
      {"abc", 0},
      {"12ab", 12},
      {"999999999", 999999999},  // 9 digits: within any long
      // 10 to 19 digits: beyond a 32-bit long from 2147483648 on, beyond a
      // 64-bit long from 9223372036854775808 on.
      {"2147483647", 2147483647},
      {"2147483648", 2147483648},
      {"-2147483648", -2147483648LL},
      {"-2147483649", -2147483649LL},
      {"4294967296", 4294967296},  // 2^32: 0 if cut to 32 bits
      {"9999999999", 9999999999},
      {"12345678901", 12345678901},
      {"999999999999", 999999999999},
      {"1234567890123", 1234567890123},
      {"99999999999999", 99999999999999},
      {"123456789012345", 123456789012345},
      {"9999999999999999", 9999999999999999},
      {"12345678901234567", 12345678901234567},
      {"999999999999999999", 999999999999999999},    // 18
      {"1234567890123456789", 1234567890123456789},  // 19
      {"9223372036854775807", LLONG_MAX},
      {"9999999999999999999", LLONG_MAX},
      {"-9223372036854775808", LLONG_MIN},
      {"99999999999999999999", LLONG_MAX},            // 20 characters
      {"123456789012345678901234567890", LLONG_MAX},  // only 20 are read
      {"-00000000000000000000000000009", 0},          // the digit is the 30th
  };
  for (const Row &r : rows) {
    Stream s(r.value + "~5<");
    EXPECT_EQ(ReadNum(&s.pos, &s.pending), heldToLong(r.number)) << r.value;
    EXPECT_EQ(ReadNum(&s.pos, &s.pending), 5) << r.value;   // the stream goes on
    EXPECT_EQ(s.pending, 1) << r.value;
  }
  // Each terminator after a number owes its empty values (read as 0).
  const struct {
    const char *terminator;
    int follow;
  } terminators[] = {{"~", 0}, {"<", 1}, {">", 2}, {"\\", 255}, {"*03", 2}, {"=/", 2}, {"\r\n<", 1}};
  for (const auto &t : terminators) {
    Stream s(std::string("42") + t.terminator + "7~");
    EXPECT_EQ(ReadNum(&s.pos, &s.pending), 42) << t.terminator;
    EXPECT_EQ(s.pending, t.follow) << t.terminator;
    for (int k = 0; k < t.follow; k++) EXPECT_EQ(ReadNum(&s.pos, &s.pending), 0) << t.terminator;
    EXPECT_EQ(ReadNum(&s.pos, &s.pending), 7) << t.terminator;
    EXPECT_TRUE(s.atEnd()) << t.terminator;
  }
  LookupContext *ctx = static_cast<LookupContext *>(std::calloc(1, sizeof(LookupContext)));
  std::string text = "17~-3~";
  ctx->streamPos = text.c_str();
  EXPECT_EQ(ReadNumber(ctx), 17);
  EXPECT_EQ(ReadNumber(ctx), -3);
  EXPECT_EQ(ReadNumber(ctx), 0);
  std::free(ctx);
}

TEST(TextStream, CapitalisedValuesFillExactlyTheirWidth) {
  LookupContext *ctx = static_cast<LookupContext *>(std::calloc(1, sizeof(LookupContext)));
  struct Row {
    int skip;         // values read (and dropped) first
    int searchMode;
    int width;
    std::string field;
  } rows[] = {
      {0, 0, 20, "High Street         "},
      {0, 1, 20, "HIGH STREET         "},
      {0, 0, 11, "High Street"},
      {1, 0, 9, "Newcastle"},
      {1, 1, 9, "NEWCASTLE"},
      {1, 0, 30, "Newcastle upon Tyne           "},
      {0, 0, 0, ""},
  };
  for (const Row &r : rows) {
    std::string text = "HIGH STREET~NEWCASTLE UPON TYNE~";
    ctx->streamPos = text.c_str();
    ctx->pending = 0;
    ctx->searchMode = r.searchMode;
    std::vector<char> out(static_cast<size_t>(r.width) + 8, '#');
    for (int i = 0; i < r.skip; i++) ReadCapitalisedString(out.data(), r.width, ctx);
    ReadCapitalisedString(out.data(), r.width, ctx);
    EXPECT_EQ(std::string(out.data(), static_cast<size_t>(r.width)), r.field) << r.width;
    // A fixed-width field: nothing is written after it.
    EXPECT_EQ(out[static_cast<size_t>(r.width)], '#') << r.width;
  }
  std::free(ctx);
}

TEST(NumberColumn, ExamplesAndStepCodesWrittenByHand) {
  struct Row {
    std::string text;
    int mode;
    std::vector<int32_t> expected;   // count = its size
  } rows[] = {
      {"12H3G", 1, {12, 13, 14, 15, 15, 15}},
      {"0B,d", 0, {0, 1, 60, 60}},
      {"7", 1, {7, 7, 7}},
      {"7", 0, {7, 0, 0}},
      {"", 1, {0, 0, 0}},
      // Every step code form, mode 0: the second value is the code's d.
      {"0A", 0, {0, 0}},     {"0Z", 0, {0, 25}},    {"0a", 0, {0, 32}},
      {"0[", 0, {0, 26}},    {"0,A", 0, {0, 25}},   {"0,d", 0, {0, 60}},
      {"0:A", 0, {0, 50}},   {"0:Z", 0, {0, 75}},   {"0?A", 0, {0, 75}},
      {"0?Z", 0, {0, 100}},  {"0(A", 0, {0, -25}},  {"0(Z", 0, {0, -50}},
      {"0)A", 0, {0, -50}},  {"0)Z", 0, {0, -75}},  {"0+0", 0, {0, 75}},
      {"0+25", 0, {0, 100}}, {"0+", 0, {0, 75}},    {"0-0", 0, {0, -50}},
      {"0-25", 0, {0, -75}}, {"0-C", 0, {0, -2}},   {"0-a", 0, {0, -32}},
      {"0-,d", 0, {0, -60}}, {"0-(d", 0, {0, -60}}, {"0-:Z", 0, {0, -75}},
      {"0-)Z", 0, {0, -75}}, {"0-?A", 0, {0, -75}}, {"0,\xC8", 0, {0, -96}},  // x signed
      {"0C--", 0, {0, 2, -2}},
      {"0--", 0, {0, 0}},          // negation before any step: 0
      {"0C-@", 0, {0, 2, -2}},     // the character after '-' is passed over
      // Mode 1: d - 6 is added; negation takes the lowered d.
      {"10I--", 1, {10, 12, 4}},
      {"100-10@2", 1, {100, 34, -32, -98}},
      {"5H@I", 1, {5, 6, 8}},
      // Repeats: '@' optional, 1 and 0 add nothing.
      {"0C@3", 0, {0, 2, 2, 2}},
      {"0C3D", 0, {0, 2, 2, 2, 3}},
      {"0+25@2D", 0, {0, 100, 100, 3}},
      {"0C1D", 0, {0, 2, 3}},
      {"0C0D", 0, {0, 2, 3}},
      // A code cut off by the end of the text is dropped.
      {"0C,", 0, {0, 2, 2}},
      {"0C-", 0, {0, 2, 2}},
      {"0C-(", 0, {0, 2, 2}},
      // Line breaks are not part of the value.
      {"1\r\n2H", 1, {12, 13}},
      // Arithmetic wraps at 32 bits.
      {"4294967295", 0, {-1}},
      {"2147483647H", 1, {2147483647, INT32_MIN}},
  };
  for (const Row &r : rows) {
    std::vector<int32_t> got = column(r.text, r.mode, static_cast<int>(r.expected.size()));
    EXPECT_EQ(got, r.expected) << r.text << " mode " << r.mode;
  }
}

TEST(NumberColumn, NeverWritesPastItsCapacity) {
  struct Row {
    std::string text;
    int mode;
    int count;
    int capacity;
    std::vector<int32_t> expected;   // the whole array
  } rows[] = {
      {"1B", 1, 10, 4, {1, -4, -9, -14}},          // end fill bounded
      {"0C999", 1, 400, 4, {0, -4, -8, -12}},      // repeat bounded
      {"0C99999999999999999999999", 1, 400, 3, {0, -4, -8}},
      {"0CDEFGHIJ", 0, 400, 3, {0, 2, 3}},         // codes beyond the capacity
      {"0CDEFGHIJ", 0, 3, 6, {0, 2, 3, 0, 0, 0}},  // codes beyond the count
      {"5CD", 0, 0, 3, {5, 0, 0}},
      {"5CD", 0, -4, 3, {5, 0, 0}},
      {"5CD", 0, 2, 0, {}},
  };
  for (const Row &r : rows) {
    Stream s(r.text + "~next~");
    // Exactly `capacity` entries, pre-filled, so a stray write shows.
    std::vector<int32_t> values(static_cast<size_t>(r.capacity), 0x7777);
    StringToNumArray(static_cast<int16_t>(r.count), r.mode, values.data(),
                     static_cast<uint16_t>(r.capacity), &s.pos, &s.pending);
    EXPECT_EQ(values, r.expected) << r.text << " count " << r.count;
    EXPECT_EQ(s.next(), "next") << r.text;
  }
  // A huge repeat count finishes at once.
  std::vector<int32_t> big = column("0C99999999@9", 0, 400);
  EXPECT_EQ(big[399], 2);
  // Pending empty values: the column reads as its start value 0.
  Stream s("3<4~");
  EXPECT_EQ(s.next(), "3");
  std::vector<int32_t> v(3, 9);
  StringToNumArray(3, 1, v.data(), 3, &s.pos, &s.pending);
  EXPECT_EQ(v, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(s.next(), "4");
}

TEST(NumberColumn, SameValuesWhateverEndsOrBreaksTheText) {
  // A column standing as plain text before '~' '<' '>' or '\\' is decoded
  // where it stands; one ended by "*hh" or "=c", or holding a line break,
  // is decoded from a copy.  Both give the same values and leave the stream
  // in the same place, codes cut off at the value's end included.
  const char *texts[] = {"12H3G", "0C,", "0C-", "0C-(", "0-?A", "10I--", "0C@3", "7", ""};
  struct Ending {
    const char *text;
    int empties;        // empty values after the column
  } endings[] = {{"~", 0}, {"<", 1}, {">", 2}, {"*03", 2}, {"=/", 2}, {"\\", 255}};
  for (const char *text : texts) {
    for (int mode = 0; mode <= 1; mode++) {
      const std::vector<int32_t> plain = column(text, mode, 6);
      for (const Ending &e : endings) {
        for (const char *lineBreak : {"", "\r\n"}) {
          Stream s(std::string(lineBreak) + text + e.text + "next~");
          std::vector<int32_t> values(6, 0x7777);
          StringToNumArray(6, mode, values.data(), 6, &s.pos, &s.pending);
          const std::string row =
              std::string(text) + " ending " + e.text + (*lineBreak ? " after a line break" : "");
          EXPECT_EQ(values, plain) << row << " mode " << mode;
          EXPECT_EQ(s.pending, e.empties) << row;
          for (int i = 0; i < e.empties; i++) EXPECT_EQ(s.next(), "") << row;
          EXPECT_EQ(s.next(), "next") << row;
        }
      }
    }
  }
}

// Table values d that each form can spell.
struct FormCase {
  tvxw::StepForm form;
  const char *name;
  std::vector<int32_t> ds;
  const char *signature;   // text the column must hold; "" for none
};

const FormCase kForms[] = {
    {tvxw::StepForm::Letter, "letter", {0, 25, 7, 32}, ""},
    {tvxw::StepForm::Comma, "comma", {26, 50, 60}, ","},
    {tvxw::StepForm::Colon, "colon", {51, 75, 20}, ":"},
    {tvxw::StepForm::Question, "question", {76, 100, 50}, "?"},
    {tvxw::StepForm::OpenParen, "open", {-26, -50, 0}, "("},
    {tvxw::StepForm::CloseParen, "close", {-51, -75, -20}, ")"},
    {tvxw::StepForm::Plus, "plus", {75, 1000, 100000}, "+"},
    {tvxw::StepForm::MinusDigits, "minus digits", {-50, -1000, -60}, "-1"},
    {tvxw::StepForm::MinusLetter, "minus letter", {0, -1, -25, -32}, "-B"},
    {tvxw::StepForm::MinusComma, "minus comma", {-26, -60, -10}, "-,"},
    {tvxw::StepForm::MinusOpenParen, "minus open", {-26, -60, -10}, "-("},
    {tvxw::StepForm::MinusColon, "minus colon", {-51, -75, -20}, "-:"},
    {tvxw::StepForm::MinusCloseParen, "minus close", {-51, -75, -20}, "-)"},
    {tvxw::StepForm::MinusQuestion, "minus question", {-76, -100, -50}, "-?"},
};

// Values whose steps have the table values `ds`, each twice in a row.
std::vector<int32_t> valuesFor(const std::vector<int32_t> &ds, int mode) {
  std::vector<int32_t> v = {1000};
  for (int32_t d : ds)
    for (int rep = 0; rep < 2; rep++) v.push_back(mode == 1 ? v.back() + d - 6 : d);
  return v;
}

TEST(NumberColumn, WriterRoundTripEveryStepForm) {
  struct Variant {
    bool useRepeats, atBeforeRepeat, trimTail;
  } variants[] = {{true, false, true}, {true, true, false}, {false, false, false}};
  for (const FormCase &f : kForms) {
    for (int mode = 0; mode <= 1; mode++) {
      for (const Variant &var : variants) {
        tvxw::NumberColumnOptions o;
        o.mode = mode;
        o.forms = {f.form};
        o.useRepeats = var.useRepeats;
        o.atBeforeRepeat = var.atBeforeRepeat;
        o.trimTail = var.trimTail;
        std::vector<int32_t> values = valuesFor(f.ds, mode);
        std::string text;
        ASSERT_TRUE(tvxw::encodeNumberColumn(values, o, &text)) << f.name << " mode " << mode;
        EXPECT_NE(text.find(f.signature), std::string::npos) << f.name << ": " << text;
        EXPECT_EQ(column(text, mode, static_cast<int>(values.size())), values)
            << f.name << " mode " << mode << ": " << text;
      }
    }
  }
}

TEST(NumberColumn, WriterNegationAndAutomaticForms) {
  // Negation: mode 0 alternates d and -d; mode 1 needs d = -(previous d - 6).
  struct Row {
    int mode;
    std::vector<int32_t> values;
  } rows[] = {
      {0, {0, 5, -5, 9, -9}},
      {1, {50, 54, 44, 50, 38}},   // table d 10, -4, 12, -6
  };
  for (const Row &r : rows) {
    tvxw::NumberColumnOptions o;
    o.mode = r.mode;
    o.forms = {tvxw::StepForm::Auto, tvxw::StepForm::Negate};
    std::string text;
    ASSERT_TRUE(tvxw::encodeNumberColumn(r.values, o, &text)) << r.mode;
    EXPECT_NE(text.find("--"), std::string::npos) << text;
    EXPECT_EQ(column(text, r.mode, static_cast<int>(r.values.size())), r.values) << text;
  }
  // Automatic forms over a wide spread of steps, both modes.
  uint32_t state = 12345;
  for (int mode = 0; mode <= 1; mode++) {
    std::vector<int32_t> values = {0};
    for (int i = 1; i < 400; i++) {
      state = state * 1103515245u + 12345u;
      int32_t spread = (i % 3 == 0) ? 200000 : 240;
      int32_t step = static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(spread)) - spread / 2;
      if (i % 7 == 0) step = values.back() - (mode ? values[values.size() - 2] : 0);  // repeats
      values.push_back(mode ? values.back() + step : step);
    }
    tvxw::NumberColumnOptions o;
    o.mode = mode;
    std::string text;
    ASSERT_TRUE(tvxw::encodeNumberColumn(values, o, &text)) << mode;
    EXPECT_EQ(column(text, mode, 400), values) << "mode " << mode;
  }
  // Steps a form cannot spell are refused.
  std::string code;
  EXPECT_FALSE(tvxw::encodeStep(10, tvxw::StepForm::Plus, 0, &code));
  EXPECT_FALSE(tvxw::encodeStep(-49, tvxw::StepForm::MinusDigits, 0, &code));
  EXPECT_FALSE(tvxw::encodeStep(-1, tvxw::StepForm::Letter, 0, &code));   // '@'
  EXPECT_FALSE(tvxw::encodeStep(-17, tvxw::StepForm::Letter, 0, &code));  // a digit
  EXPECT_FALSE(tvxw::encodeStep(86, tvxw::StepForm::Comma, 0, &code));    // '~'
  EXPECT_FALSE(tvxw::encodeStep(3, tvxw::StepForm::Negate, 4, &code));
  EXPECT_FALSE(tvxw::encodeStep(1, tvxw::StepForm::MinusLetter, 0, &code));
  EXPECT_TRUE(code.empty());
  std::string text;
  EXPECT_FALSE(tvxw::encodeNumberColumn({-1, 2}, {}, &text));
}

// Arbitrary bytes as a stream: every read ends, nothing is written past
// the outputs, and the cursor never passes the text's NUL.
TEST(TextStream, CorruptTextsEndSafely) {
  const char alphabet[] = "~<>\\*=,:?()+-@0123456789AFaz\r\n \xFF";
  uint32_t state = 99;
  for (int round = 0; round < 3000; round++) {
    std::string text;
    state = state * 1664525u + 1013904223u;
    size_t len = (state >> 16) % 40;
    for (size_t i = 0; i < len; i++) {
      state = state * 1664525u + 1013904223u;
      text.push_back(alphabet[(state >> 16) % (sizeof alphabet - 1)]);
    }
    Stream s(text);
    int reads = 0;
    while (!s.atEnd() && reads < 20000) {
      if (reads % 3 == 2) {
        std::vector<int32_t> v(5);
        StringToNumArray(400, reads % 2, v.data(), 5, &s.pos, &s.pending);
      } else {
        s.next(reads % 4);
      }
      ASSERT_LE(s.pos, s.text.c_str() + s.text.size()) << round;
      reads++;
    }
    EXPECT_TRUE(s.atEnd()) << "round " << round;
  }
}

}  // namespace
