#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field_splitter.h"

namespace {

class FieldSplitter : public ::testing::Test {
 protected:
  void SetUp() override { csvClear(); }
  void TearDown() override { csvClear(); }

  // Splits a copy of `line` held in a buffer of exactly its size, so that the
  // sanitizer build catches any read past its terminator.
  static std::vector<std::string> split(const std::string &line, char sep, char quote = '"') {
    std::vector<char> buf(line.c_str(), line.c_str() + line.size() + 1);
    int n = csvSplitLine(buf.data(), sep, quote);
    EXPECT_EQ(n, m_Fields);
    std::vector<std::string> fields;
    for (int i = 0; i < m_Fields; ++i) fields.push_back(csvFields[i]);
    return fields;
  }
};

TEST_F(FieldSplitter, Lines) {
  using Fields = std::vector<std::string>;
  struct Row {
    const char *line;
    char sep;
    Fields expected;
  } rows[] = {
      {"a~b~c", '~', {"a", "b", "c"}},
      {"a~~c", '~', {"a", "", "c"}},
      {"a~", '~', {"a"}},
      {"", '~', {}},
      {"    ", '~', {""}},
      {"~", '~', {""}},
      {"  a  ~  b c  ", '~', {"a", "b c"}},
      {"a,b,c", ',', {"a", "b", "c"}},
      {"a~b,c", ',', {"a~b", "c"}},
      // Quotes.
      {"\"a~b\"~c", '~', {"a~b", "c"}},
      {"  \"a b \"~c", '~', {"a b", "c"}},
      {"\"a\" ~b", '~', {"a", "", "b"}},    // blanks after the closing quote
      {"\"a\"x~b", '~', {"a", "x", "b"}},   // text after the closing quote
      {"\"a\"\"b\"~c", '~', {"a\"b\"", "c"}},  // doubled quote: the rest as it stands
      {"\"\"\"\"", '~', {"\""}},
      // Unterminated quoted parts end with the text.
      {"\"abc", '~', {"abc"}},
      {"x~\"a~b", '~', {"x", "a~b"}},
      {"\"abc\"\"", '~', {"abc\""}},
      {"\"", '~', {""}},
      // Line ends.
      {"a~b\nc~d", '~', {"a", "b"}},
      {"\nc", '~', {}},
      {"a~b\r\n", '~', {"a", "b"}},
      {"a\rb", '~', {"a", "b"}},
  };
  for (const Row &r : rows) EXPECT_EQ(split(r.line, r.sep), r.expected) << r.line;
}

TEST_F(FieldSplitter, WithoutQuoteCharacter) {
  EXPECT_EQ(split("\"a~b\"", '~', '\0'), (std::vector<std::string>{"\"a", "b\""}));
}

TEST_F(FieldSplitter, TerminatorAsSeparatorIsNeverPassed) {
  EXPECT_EQ(split("a b", '\0'), (std::vector<std::string>{"a b"}));
  EXPECT_EQ(split("\"a\"", '\0'), (std::vector<std::string>{"a"}));
}

TEST_F(FieldSplitter, ArrayGrowsByThirtyTwoAndIsReused) {
  std::string line;
  for (int i = 0; i < 40; ++i) line += std::to_string(i) + "~";
  std::vector<std::string> fields = split(line, '~');
  ASSERT_EQ(fields.size(), 40u);
  EXPECT_EQ(fields[0], "0");
  EXPECT_EQ(fields[39], "39");
  EXPECT_EQ(allocatedFields, 64);
  EXPECT_EQ(csvFields[40], nullptr);  // new entries are empty

  // The next split replaces the fields and keeps the array.
  EXPECT_EQ(split("x~y", '~'), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(allocatedFields, 64);
  EXPECT_EQ(csvFields[2], nullptr);

  csvClear();
  EXPECT_EQ(m_Fields, 0);
  EXPECT_EQ(allocatedFields, 0);
  EXPECT_EQ(csvFields, nullptr);
  csvClear();  // a second clear finds nothing to free
}

TEST_F(FieldSplitter, FieldLongerThanTheWorkArea) {
  const size_t room = CSV_FIELD_SIZE - 1;
  std::string longField(room + 5000, 'q');
  std::vector<std::string> fields = split("a~" + longField + "~b", '~');
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0], "a");
  EXPECT_EQ(fields[1], std::string(room, 'q'));
  EXPECT_EQ(fields[2], "b");

  fields = split("\"" + longField + "\"~b", '~');
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].size(), room);
  EXPECT_EQ(fields[1], "b");
}

}  // namespace
