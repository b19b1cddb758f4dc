// What the external-procedure library shows to the process that loads it:
// exactly its procedures and data, as its dynamic symbol table lists them,
// and nothing that could take the place of another library's names.  The
// table is read from the built file itself, for any word size and byte
// order, so the test runs the same for every target.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "oracle_library.h"
#include "run_program.h"

namespace {

enum SymbolKind : unsigned { kData = 1, kProcedure = 2 };  // ELF STT_OBJECT, STT_FUNC

// clang's AddressSanitizer puts each global's redzone inside its symbol, so
// an exported datum's size there is its own size and more; gcc's keeps it
// outside.
#if defined(__clang__) && defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TVX_SIZE_HOLDS_REDZONE 1
#endif
#endif
#ifdef TVX_SIZE_HOLDS_REDZONE
constexpr bool kSizeHoldsRedzone = true;
#else
constexpr bool kSizeHoldsRedzone = false;
#endif

struct Symbol {
  unsigned kind = 0;
  uint64_t size = 0;
  bool operator==(const Symbol &o) const { return kind == o.kind && size == o.size; }
};

// The defined names of an ELF file's dynamic symbol table (.dynsym), with
// their kinds and sizes.  False with a reason when the file is no ELF file
// or its tables do not fit in it.
class DynamicSymbols {
 public:
  bool read(const std::string &path, std::map<std::string, Symbol> *out) {
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes_.size() < 64 || bytes_.compare(0, 4, "\x7f" "ELF") != 0)
      return fail("not an ELF file");
    wide_ = bytes_[4] == 2;  // ELFCLASS64; 1 is ELFCLASS32
    big_ = bytes_[5] == 2;   // ELFDATA2MSB; 1 is ELFDATA2LSB
    if ((bytes_[4] != 1 && !wide_) || (bytes_[5] != 1 && !big_)) return fail("unknown ELF class");

    const uint64_t shoff = wide_ ? at(0x28, 8) : at(0x20, 4);
    const uint64_t shentsize = at(wide_ ? 0x3A : 0x2E, 2);
    const uint64_t shnum = at(wide_ ? 0x3C : 0x30, 2);
    bool found = false;
    for (uint64_t i = 0; ok_ && i < shnum; i++) {
      const uint64_t sh = shoff + i * shentsize;
      if (at(sh + 4, 4) != 11) continue;  // SHT_DYNSYM
      found = true;
      const uint64_t offset = wide_ ? at(sh + 0x18, 8) : at(sh + 0x10, 4);
      const uint64_t size = wide_ ? at(sh + 0x20, 8) : at(sh + 0x14, 4);
      const uint64_t link = at(sh + (wide_ ? 0x28 : 0x18), 4);
      const uint64_t entsize = wide_ ? at(sh + 0x38, 8) : at(sh + 0x24, 4);
      const uint64_t strsh = shoff + link * shentsize;
      const uint64_t strings = wide_ ? at(strsh + 0x18, 8) : at(strsh + 0x10, 4);
      if (!ok_ || entsize == 0) return fail("bad section table");
      // Entry 0 is the null symbol.
      for (uint64_t e = offset + entsize; ok_ && e + entsize <= offset + size; e += entsize) {
        const uint64_t name = at(e, 4);
        const unsigned info = static_cast<unsigned>(at(e + (wide_ ? 4 : 12), 1));
        const uint64_t shndx = at(e + (wide_ ? 6 : 14), 2);
        const uint64_t symsize = wide_ ? at(e + 16, 8) : at(e + 8, 4);
        if (shndx == 0) continue;         // SHN_UNDEF: a name the library uses
        if ((info & 0xf) == 3) continue;  // STT_SECTION: the linker's own
        (*out)[text(strings + name)] = Symbol{info & 0xf, symsize};
      }
    }
    if (!ok_) return fail("tables outside the file");
    return found || fail("no dynamic symbol table");
  }
  const std::string &why() const { return why_; }

 private:
  bool fail(const std::string &why) {
    why_ = why;
    return false;
  }
  // An n-byte number at off in the file's byte order.
  uint64_t at(uint64_t off, unsigned n) {
    if (off > bytes_.size() || bytes_.size() - off < n) {
      ok_ = false;
      return 0;
    }
    uint64_t v = 0;
    for (unsigned i = 0; i < n; i++) {
      unsigned char b = static_cast<unsigned char>(bytes_[off + (big_ ? i : n - 1 - i)]);
      v = (v << 8) | b;
    }
    return v;
  }
  std::string text(uint64_t off) {
    if (off >= bytes_.size()) {
      ok_ = false;
      return std::string();
    }
    return std::string(bytes_.c_str() + off);
  }

  std::string bytes_, why_;
  bool wide_ = false, big_ = false, ok_ = true;
};

std::string names(const std::map<std::string, Symbol> &symbols) {
  std::ostringstream out;
  for (const auto &s : symbols)
    out << " " << s.first << " (kind " << s.second.kind << ", " << s.second.size << " bytes)";
  return out.str();
}

}  // namespace

TEST(OracleExports, ExactlyTheProceduresAndDataAreExported) {
  // Procedures are given with size 0: their code size is no one's concern.
  const std::map<std::string, Symbol> expected = {
      {"initOracle", {kProcedure, 0}},     {"DoGetPostcode", {kProcedure, 0}},
      {"DoLookupUdprn", {kProcedure, 0}},  {"DoFastFind", {kProcedure, 0}},
      {"DoSearch", {kProcedure, 0}},       {"DoSearch2", {kProcedure, 0}},
      {"DoSearch3", {kProcedure, 0}},      {"DoGetMatch", {kProcedure, 0}},
      {"DoGetAddress", {kProcedure, 0}},   {"DoGetLocRec", {kProcedure, 0}},
      {"DoGetLocRec2", {kProcedure, 0}},   {"DoGetLocRec3", {kProcedure, 0}},
      {"DoGetLocRec4", {kProcedure, 0}},   {"DoGetLocRec5", {kProcedure, 0}},
      {"DoGetAddrRec", {kProcedure, 0}},   {"DoGetAddrRec2", {kProcedure, 0}},
      {"Join", {kProcedure, 0}},           {"expAbbr", {kProcedure, 0}},
      {"PropFix", {kProcedure, 0}},        {"Format1", {kProcedure, 0}},
      {"DoGetFormattedAddress", {kProcedure, 0}}, {"DoGetAddressLine", {kProcedure, 0}},
      {"searchRec", {kData, 546}},         {"locRec", {kData, 1419}},
      {"addrRec", {kData, 662}},           {"searchRecordsReturned", {kData, 4}},
      {"init", {kData, 4}},                {"EXP_START", {kData, 4}},
      {"EXP_END", {kData, 4}},             {"EXP_ANY", {kData, 4}},
      {"TVXDir", {kData, 2048}},
  };

  DynamicSymbols reader;
  std::map<std::string, Symbol> found;
  ASSERT_TRUE(reader.read(oracle_test::oracleLibraryPath(), &found))
      << oracle_test::oracleLibraryPath() << ": " << reader.why();

  std::map<std::string, Symbol> missing, extra, wrong;
  for (auto &f : found) {
    auto e = expected.find(f.first);
    if (f.second.kind == kProcedure) f.second.size = 0;
    if (kSizeHoldsRedzone && e != expected.end() && f.second.kind == kData &&
        f.second.size >= e->second.size)
      f.second.size = e->second.size;
    if (e == expected.end())
      extra.insert(f);
    else if (!(e->second == f.second))
      wrong.insert(f);
  }
  for (const auto &e : expected)
    if (!found.count(e.first)) missing.insert(e);
  EXPECT_TRUE(missing.empty()) << "not exported:" << names(missing);
  EXPECT_TRUE(extra.empty()) << extra.size() << " more names exported:" << names(extra);
  EXPECT_TRUE(wrong.empty()) << "of another kind or size:" << names(wrong);
}

// zlib's uncompress stays zlib's in a process that has loaded the library
// ahead of zlib.
TEST(OracleExports, ZlibWorksBesideTheLibrary) {
#ifdef TVX_ZLIB_PROGRAM
  ProgramResult r = runProgram(TVX_ZLIB_PROGRAM, {}, {});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "round trip ok\n") << r.err;
#else
  GTEST_SKIP() << "built without zlib's headers";
#endif
}
