/*
 * Checks the exact bytes the output writer sends to standard output and standard error, with the
 * format flag at 1 for XML and 0 for text. It covers search lists built from header, results and
 * footer, the 43-field address document written from an output record, single fields with escaping
 * and the 255-character cut, and error messages chosen by code and request type. Each write runs
 * inside capture, which returns what descriptors 1 and 2 received during it. Every XML result is
 * also run through a well-formedness check, which prints the parser's errors and the document when
 * it fails.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "output_record.h"
#include "output_writer.h"
#include "process_io.h"
#include "xml_check.h"

namespace {

// The 43 output fields in document order, with their slots.
const struct {
  // Field order in the address document and the record slot each field is read from. No slot 11
  // appears, so from Authority on, the position in this list is one less than the slot number.
  int slot;
  const char *name;
} kFields[] = {
    {0, "Organisation"},       {1, "Property"},
    {2, "Street"},             {3, "Locality"},
    {4, "Town"},               {5, "County"},
    {6, "Postcode"},           {7, "DPS"},
    {8, "Mailsort"},           {9, "PostcodeType"},
    {10, "HouseholdCount"},    {12, "Authority"},
    {13, "Constituency"},      {14, "TVRegion"},
    {15, "GridEast"},          {16, "GridNorth"},
    {17, "Latitude"},          {18, "Longitude"},
    {19, "STDCode"},           {20, "WardCode"},
    {21, "WardName"},          {22, "NHSCode"},
    {23, "NHSName"},           {24, "NHSRegion"},
    {25, "NHSRegionCode"},     {26, "Changed"},
    {27, "CensusCode"},        {28, "Affluence"},
    {29, "LifeStage"},         {30, "AdditionalCensusInfo"},
    {31, "Occupancy"},         {32, "OccupancyDescription"},
    {33, "AddressType"},       {34, "AddressTypeDescription"},
    {35, "PCTCode"},           {36, "PCTName"},
    {37, "EERCode"},           {38, "EERName"},
    {39, "UrbanRuralCode"},    {40, "UrbanRuralName"},
    {41, "LEACode"},           {42, "LEAName"},
    {43, "UDPRN"},
};

struct Written {
  std::string out, err;
};

Written capture(const std::function<void()> &write) {
  CapturedFd err(2);
  CapturedFd out(1);
  write();
  Written w;
  w.out = out.finish();
  w.err = err.finish();
  return w;
}

void expectWellFormed(const std::string &doc, const std::string &what) {
  std::string errors;
  EXPECT_TRUE(xmlWellFormed(doc, &errors)) << what << "\n" << errors << "\n" << doc;
}

const std::string kDecl = "<?xml version=\"1.0\"?>";

// One list item as written by OutputSearchResult: a leading tab, the running number, then Address
// and PostKey. No newline follows it; the footer supplies "\n" before the closing tag.
std::string item(int number, const std::string &address, const std::string &key) {
  return "\t<ParvelItem value=\"" + std::to_string(number) + "\"><Address>" + address +
         "</Address><PostKey>" + key + "</PostKey></ParvelItem>";
}

// An address document with the given (already escaped) field contents.
std::string addressDocument(const std::vector<std::string> &contents) {
  // contents is indexed by position in kFields, not by slot, and needs all 43 entries. The
  // document is written on a single line.
  std::string doc = kDecl + "<KVOWandrel><Address>";
  for (size_t i = 0; i < 43; i++)
    doc += "<" + std::string(kFields[i].name) + ">" + contents[i] + "</" + kFields[i].name + ">";
  return doc + "</Address></KVOWandrel>";
}

// The XML form escapes '&' in the address and keeps the tab. The text form writes both values as
// given, two lines per result, and writes no header or footer.
TEST(OutputList, XmlAndTextLists) {
  auto writeList = [](int xml) {
    OutputSearchHeader(xml);
    OutputSearchResult("B1 1AA   \t1 High St, Birmingham", "B1 1AA1001", 1, xml);
    OutputSearchResult("B1 1AA   \tSmith & Co, 2 High St", "B1 1AA1002", 2, xml);
    OutputSearchFooter(xml);
  };
  Written xml = capture([&] { writeList(1); });
  EXPECT_EQ(xml.out, kDecl + "<KVOWandrel>" +
                         item(1, "B1 1AA   \t1 High St, Birmingham", "B1 1AA1001") +
                         item(2, "B1 1AA   \tSmith &amp; Co, 2 High St", "B1 1AA1002") +
                         "\n</KVOWandrel>");
  EXPECT_EQ(xml.err, "");
  expectWellFormed(xml.out, "two-item list");

  Written text = capture([&] { writeList(0); });
  EXPECT_EQ(text.out,
            "Address=B1 1AA   \t1 High St, Birmingham\nPostKey=B1 1AA1001\n"
            "Address=B1 1AA   \tSmith & Co, 2 High St\nPostKey=B1 1AA1002\n");

  Written empty = capture([] {
    OutputSearchHeader(1);
    OutputSearchFooter(1);
  });
  EXPECT_EQ(empty.out, kDecl + "<KVOWandrel>\n</KVOWandrel>");
  expectWellFormed(empty.out, "empty list");
}

TEST(OutputAddress, FortyThreeFieldsInOrder) {
  AddressOutputRecord record;
  // The record is filled with 'z' first, so any byte that ClearOutputRecord leaves unset fails the
  // check below.
  std::memset(&record, 'z', sizeof record);  // ClearOutputRecord must clear all of it
  ClearOutputRecord(&record);
  for (int s = 0; s < OUTPUT_SLOTS; s++)
    for (int b = 0; b < OUTPUT_SLOT_SIZE; b++) ASSERT_EQ(record.slot[s][b], 0) << s << "/" << b;

  std::vector<std::string> contents;
  std::string lines;
  for (const auto &f : kFields) {
    std::snprintf(record.slot[f.slot], OUTPUT_SLOT_SIZE, "v%d", f.slot);
    contents.push_back("v" + std::to_string(f.slot));
    lines += std::string(f.name) + "=v" + std::to_string(f.slot) + "\n";
  }
  std::strcpy(record.slot[OUT_SPARE], "SPARE");  // never written
  record.slot[OUT_LOCALITY][0] = '\0';
  contents[3] = "";
  // 11 is the length of "Locality=v3". An empty slot still gives its line or element, with nothing
  // after the name.
  lines.replace(lines.find("Locality=v3"), 11, "Locality=");

  Written xml = capture([&] { OutputAddress(&record, 1); });
  EXPECT_EQ(xml.out, addressDocument(contents));
  EXPECT_NE(xml.out.find("<Locality></Locality>"), std::string::npos);
  EXPECT_EQ(xml.out.find("SPARE"), std::string::npos);
  EXPECT_EQ(xml.out.find('\n'), std::string::npos);
  expectWellFormed(xml.out, "address document");

  Written text = capture([&] { OutputAddress(&record, 0); });
  EXPECT_EQ(text.out, lines);

  // A slot without a terminator is read as its first 255 characters.
  std::memset(record.slot[OUT_STREET], 'S', OUTPUT_SLOT_SIZE);
  Written full = capture([&] { OutputAddress(&record, 1); });
  EXPECT_NE(full.out.find("<Street>" + std::string(255, 'S') + "</Street>"), std::string::npos);
  expectWellFormed(full.out, "unterminated slot");
}

TEST(OutputField, EscapingAndCuts) {
  // In XML a value is escaped and then cut so that it takes at most 255 characters, and an entity
  // that would cross the limit is dropped whole. For example, 252 'a' + "&amp;" would make 257, so
  // only the 252 remain, while 250 + "&amp;" is exactly 255 and is kept. Control characters and
  // bytes that are not valid UTF-8 are dropped. The text form writes the value unchanged.
  const std::string a250(250, 'a'), a252(252, 'a'), a254(254, 'a'), v300(300, 'v');
  struct Row {
    const char *name;
    std::string value, xml;
  } rows[] = {
      {"ampersand", "Smith & Co", "Smith &amp; Co"},
      {"all five", "<a href='x'>\"q\"</a>", "&lt;a href=&apos;x&apos;&gt;&quot;q&quot;&lt;/a&gt;"},
      {"entity escaped again", "A &amp; B", "A &amp;amp; B"},
      {"300 characters", v300, std::string(255, 'v')},
      {"entity that just fits", a250 + "&", a250 + "&amp;"},
      {"entity kept whole", a252 + "&x", a252},
      {"quote kept whole", a254 + "\"", a254},
      {"control characters", "A\x01" "B\x1b[31mC", "AB[31mC"},
      {"byte that is no UTF-8", "Caf\xe9", "Caf"},
      {"UTF-8", "Caf\xc3\xa9", "Caf\xc3\xa9"},
      {"empty", "", ""},
  };
  for (const Row &r : rows) {
    Written xml = capture([&] { OutputField("Town", r.value.c_str(), 1); });
    EXPECT_EQ(xml.out, "<Town>" + r.xml + "</Town>") << r.name;
    expectWellFormed(xml.out, r.name);
    Written text = capture([&] { OutputField("Town", r.value.c_str(), 0); });
    EXPECT_EQ(text.out, "Town=" + r.value + "\n") << r.name;
  }
  // Every cut position near the limit, with every special character, in
  // one list document: the parser must accept all of it.
  Written many = capture([&] {
    OutputSearchHeader(1);
    int number = 1;
    for (int prefix = 245; prefix <= 256; prefix++)
      for (const char *s : {"&", "<", ">", "'", "\""})
        OutputSearchResult((std::string(prefix, 'x') + s + s + s).c_str(), "K", number++, 1);
    OutputSearchFooter(1);
  });
  expectWellFormed(many.out, "cuts near 255");
}

// Codes 0 and -2 share one message, as do -1 and -100. Every code not listed, including positive
// 1, gives "Unknown Error".
TEST(OutputErrors, MessagesByCode) {
  struct Row {
    long code;
    const char *message;
  } rows[] = {
      {0, "Postcode Not Found"},   {-2, "Postcode Not Found"},   {-1, "Invalid Postcode"},
      {-100, "Invalid Postcode"},  {-101, "Invalid PostKey"},    {-3, "Invalid Record Number"},
      {-4, "Error Opening Files"}, {-5, "File Read Error"},      {-6, "Unknown Error"},
      {-7, "Unknown Error"},       {1, "Unknown Error"},         {-99, "Unknown Error"},
  };
  for (const Row &r : rows) {
    // List form (request type 4), in a whole list document.
    Written list = capture([&] {
      OutputSearchHeader(1);
      OutputErrorCode(r.code, 4, 1);
      OutputSearchFooter(1);
    });
    EXPECT_EQ(list.out, kDecl + "<KVOWandrel>" + item(1, std::string("Error: ") + r.message, "") +
                            "\n</KVOWandrel>")
        << r.code;
    expectWellFormed(list.out, "error list for code " + std::to_string(r.code));
    // Text form, whatever the request type.
    for (int type : {0, 1, 2, 3, 4, 5}) {
      Written text = capture([&] { OutputErrorCode(r.code, type, 0); });
      EXPECT_EQ(text.out, std::string("Error=") + r.message + "\n") << r.code << " type " << type;
      EXPECT_EQ(text.err, "") << r.code;
    }
  }
}

TEST(OutputErrors, FormsByRequestType) {
  // Address lookup: a whole address document, the message in Postcode.
  Written lookup = capture([] { OutputErrorCode(-2, 1, 1); });
  std::vector<std::string> contents(43);
  contents[6] = "Error: Postcode Not Found";
  EXPECT_EQ(lookup.out, addressDocument(contents));
  expectWellFormed(lookup.out, "lookup error");

  // Fast find and address search: one list item, like the address list.
  for (int type : {2, 3, 4}) {
    // These types give a lone item, with no declaration or root, for the caller to place inside a
    // list.
    Written w = capture([&] { OutputErrorCode(-101, type, 1); });
    EXPECT_EQ(w.out, item(1, "Error: Invalid PostKey", "")) << type;
  }

  // Unknown request types: nothing on standard output, one complaint.
  for (int type : {0, 5, -1}) {
    Written w = capture([&] { OutputErrorCode(-2, type, 1); });
    EXPECT_EQ(w.out, "") << type;
    EXPECT_EQ(w.err, "OutputErrorString had an unknown request type\n") << type;
  }

  // A message is escaped, and "Error: " + message stays within 255.
  Written odd = capture([] { OutputErrorString("A<B & C", 4, 1); });
  EXPECT_EQ(odd.out, item(1, "Error: A&lt;B &amp; C", ""));
  const std::string longMessage(300, 'm');
  Written cut = capture([&] { OutputErrorString(longMessage.c_str(), 1, 1); });
  // "Error: " is 7 characters, leaving 248 of the 300 within the 255 limit.
  contents[6] = "Error: " + std::string(248, 'm');
  EXPECT_EQ(cut.out, addressDocument(contents));
}

}  // namespace
