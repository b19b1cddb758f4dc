// Text clean-up for matching: the field clean-up functions, the building
// prefix-word table with its character-class signatures, and the street
// abbreviation table.  Character classes are those of the "C" locale,
// tested on the byte value: bytes above 0x7F are neither letters nor digits.
#include "text_cleanup.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "text_utils.h"

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetterOrDigit(char c) { return isLetter(c) || isDigit(c); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool startsWith(const char *text, const char *prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Class bits of one byte: letters 0-25 (case-blind), blank 26, digits 27,
// printable punctuation 29, control bytes, DEL and bytes above 0x7F 30.
constexpr uint64_t classOf(unsigned c) {
  if (c >= 'A' && c <= 'Z') return uint64_t{1} << (c - 'A');
  if (c >= 'a' && c <= 'z') return uint64_t{1} << (c - 'a');
  if (c == ' ') return 0x4000000;
  if (c >= '0' && c <= '9') return 0x8000000;
  if (c >= 0x21 && c <= 0x7E) return 0x20000000;
  return 0x40000000;
}

constexpr std::array<uint64_t, 256> makeTrantable() {
  std::array<uint64_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = classOf(c);
  return t;
}

constexpr std::array<uint64_t, 256> trantable = makeTrantable();

// Street abbreviations and where in the street name each may be expanded.
enum AbbrevPosition { kLastWordOnly, kNotFirstWord, kAnyWord };

struct StreetAbbreviation {
  const char *abbreviation;
  const char *fullWord;
  AbbrevPosition position;
};

const StreetAbbreviation streetAbbreviations[32] = {
    {"N", "NORTH", kLastWordOnly},     {"S", "SOUTH", kLastWordOnly},
    {"E", "EAST", kLastWordOnly},      {"W", "WEST", kLastWordOnly},
    {"LA", "LANE", kLastWordOnly},     {"GRO", "GROVE", kNotFirstWord},
    {"ST", "STREET", kNotFirstWord},   {"DR", "DRIVE", kNotFirstWord},
    {"AVE", "AVENUE", kNotFirstWord},  {"AV", "AVENUE", kAnyWord},
    {"RD", "ROAD", kAnyWord},          {"ARC", "ARCADE", kAnyWord},
    {"CRES", "CRESCENT", kAnyWord},    {"CR", "CRESCENT", kAnyWord},
    {"LN", "LANE", kAnyWord},          {"EST", "ESTATE", kAnyWord},
    {"SQ", "SQUARE", kAnyWord},        {"GR", "GROVE", kAnyWord},
    {"TER", "TERRACE", kAnyWord},      {"TR", "TERRACE", kAnyWord},
    {"TERR", "TERRACE", kAnyWord},     {"TCE", "TERRACE", kAnyWord},
    {"PL", "PLACE", kAnyWord},         {"CL", "CLOSE", kAnyWord},
    {"CLO", "CLOSE", kAnyWord},        {"PK", "PARK", kAnyWord},
    {"CT", "COURT", kAnyWord},         {"GDNS", "GARDENS", kAnyWord},
    {"DV", "DRIVE", kAnyWord},         {"PDE", "PARADE", kAnyWord},
    {"INDUST", "INDUSTRIAL", kAnyWord}, {"VDCT", "VIADUCT", kAnyWord},
};

// The signature column of sigstrs is filled on the first prefix test, once:
// the data-file writer cleans the two languages' names on two threads at
// the same time, and a second thread that saw the first row filled while
// the others were not yet read their unset signatures and cleaned a name
// differently.
void fillSignatures() {
  static const bool filled = [] {
    for (int k = 0; k < TVX_SIGSTRS_ROWS; ++k) sigstrs[k].signature = getSignature(sigstrs[k].text);
    return true;
  }();
  (void)filled;
}

// Skips the blanks at p.
char *skipBlanks(char *p) {
  while (*p == ' ') ++p;
  return p;
}

// Tries sigstrs rows first..last once each, in order, at p; each matching
// row moves p past its text.
char *skipRows(char *p, uint64_t signature, int first, int last) {
  for (int k = first; k <= last; ++k) p += signcmp(p, signature, k);
  return p;
}

// The two building clean-ups: `full` adds the blank skip after the flat
// words and the last prefix group.
char *cleanupBuilding(char *text, bool full) {
  if (text[0] == '\0') return text;
  CleanupAll(text);
  // A blank after every word, the last included, so that each prefix row
  // (which ends in a blank) can match the last word too.
  size_t n = std::strlen(text);
  text[n] = ' ';
  text[n + 1] = '\0';

  uint64_t signature = getSignature(text);
  char *p = text;
  p = skipRows(p, signature, 0, 3);  // floors, "NO "
  p = skipNumber(p);
  if (p != text) signature = getSignature(p);
  p = skipRows(p, signature, 4, 4);  // "THE "
  p = skipNumber(p);
  char *afterThe = p;
  p = skipRows(p, signature, 5, 11);  // flat, unit, plot, suite ...
  if (p > afterThe) p = skipNumber(p);
  if (full) p = skipBlanks(p);
  p = skipRows(p, signature, 12, 16);  // rear of, upper flat ...
  p = skipNumber(p);
  if (full) p = skipRows(p, signature, 17, 23);  // basement, first, rear ...
  Trim(p);
  return p;
}

// Cleanup on a text held in a string: any length is accepted.
void cleanupString(std::string &s) {
  std::vector<char> work(s.c_str(), s.c_str() + s.size() + 1);
  Trim(work.data());
  ToUpper(work.data());
  char *t = work.data();
  size_t len = std::strlen(t);
  // Leading punctuation becomes blanks, a quote's or parenthesis's closer
  // with it.
  for (size_t i = 0; i < len && !isLetterOrDigit(t[i]); ++i) {
    if (t[i] == '\'' || t[i] == '(' || t[i] == '"') removeMatchingChar(t + i);
    t[i] = ' ';
  }
  // Trailing punctuation is cut, but a closing parenthesis stays.
  while (len > 0 && !isLetterOrDigit(t[len - 1]) && t[len - 1] != ')') t[--len] = '\0';
  for (size_t i = 0; i < len; ++i)
    if (t[i] == '~' || t[i] == 0x7F) t[i] = ' ';
  Trim(t);
  s.assign(t);
}

// The abbreviation row that applies to a word, or null.
const StreetAbbreviation *findAbbreviation(const char *word, bool firstWord, bool lastWord) {
  for (const StreetAbbreviation &row : streetAbbreviations) {
    if (row.position == kLastWordOnly && !lastWord) continue;
    if (row.position == kNotFirstWord && firstWord) continue;
    if (std::strcmp(word, row.abbreviation) == 0) return &row;
  }
  return nullptr;
}

}  // namespace

extern "C" {

SignatureString sigstrs[TVX_SIGSTRS_ROWS + 1] = {
    {"FIRST FLOOR ", 12, TVX_SIGNATURE_UNSET},  {"GROUND FLOOR ", 13, TVX_SIGNATURE_UNSET},
    {"SECOND FLOOR ", 13, TVX_SIGNATURE_UNSET}, {"NO ", 3, TVX_SIGNATURE_UNSET},
    {"THE ", 4, TVX_SIGNATURE_UNSET},           {"FLAT ", 5, TVX_SIGNATURE_UNSET},
    {"UNIT ", 5, TVX_SIGNATURE_UNSET},          {"PLOT ", 5, TVX_SIGNATURE_UNSET},
    {"APARTMENT ", 10, TVX_SIGNATURE_UNSET},    {"APT ", 4, TVX_SIGNATURE_UNSET},
    {"SUITE ", 6, TVX_SIGNATURE_UNSET},         {"UNITS ", 6, TVX_SIGNATURE_UNSET},
    {"REAR OF ", 8, TVX_SIGNATURE_UNSET},       {"BACK OF ", 8, TVX_SIGNATURE_UNSET},
    {"UPPER FLAT ", 11, TVX_SIGNATURE_UNSET},   {"LOWER FLAT ", 11, TVX_SIGNATURE_UNSET},
    {"BASEMENT FLAT ", 14, TVX_SIGNATURE_UNSET}, {"BASEMENT ", 9, TVX_SIGNATURE_UNSET},
    {"FIRST ", 6, TVX_SIGNATURE_UNSET},         {"SECOND ", 7, TVX_SIGNATURE_UNSET},
    {"UPPER ", 6, TVX_SIGNATURE_UNSET},         {"LOWER ", 6, TVX_SIGNATURE_UNSET},
    {"GROUND ", 7, TVX_SIGNATURE_UNSET},        {"REAR ", 5, TVX_SIGNATURE_UNSET},
    {nullptr, 0, 0},
};

char *CleanupAll(char *text) {
  char *out = text;
  bool inBlankRun = false;
  for (const char *in = text; *in; ++in) {
    char c = *in;
    if (isLetterOrDigit(c)) {
      *out++ = upper(c);
      inBlankRun = false;
    } else if (c == ' ') {
      if (!inBlankRun) *out++ = ' ';
      inBlankRun = true;
    }
    // Any other character is dropped and leaves a blank run open.
  }
  *out = '\0';
  return text;
}

char *CleanupOrg(char *text) {
  CleanupAll(text);
  char *p = text;
  if (startsWith(p, "THE ")) p += 4;
  if (startsWith(p, "CITY OF ")) p += 8;
  size_t len = std::strlen(p);
  if (len > 4 && (std::strcmp(p + len - 4, " LTD") == 0 || std::strcmp(p + len - 4, " PLC") == 0))
    p[len - 4] = '\0';
  else if (len > 8 && std::strcmp(p + len - 8, " LIMITED") == 0)
    p[len - 8] = '\0';
  return p;
}

char *CleanupBuilding(char *text) { return cleanupBuilding(text, true); }

char *CleanupBuilding2(char *text) { return cleanupBuilding(text, false); }

char *CleanupStr(char *text) {
  CleanupStreet(text, 60);
  // A result that fills the width has no terminator of its own: cut it
  // there, so that no earlier tail of the text reads on after it.
  if (std::memchr(text, '\0', 60) == nullptr) text[60] = '\0';
  return text;
}

char *CleanupStreet(char *text, int width) {
  if (width <= 0) return text;
  const size_t w = static_cast<size_t>(width);
  size_t n = 0;
  while (n < w && text[n]) ++n;
  std::string copy(text, n);
  while (!copy.empty() && copy.back() == ' ') copy.pop_back();
  cleanupString(copy);

  if (copy.compare(0, 3, "ST.") == 0) {
    copy[2] = ' ';
  } else if (copy.compare(0, 6, "SAINT ") == 0 && copy.compare(0, 8, "SAINT ST") != 0) {
    copy.replace(0, 6, "ST ");
  }
  std::vector<char> rest(copy.c_str(), copy.c_str() + copy.size() + 1);
  Trim(rest.data());
  std::vector<char> word(rest.size());

  std::string result;
  auto takeWord = [&]() { GetFirstWord(word.data(), rest.data(), rest.data()); };
  while (rest[0] != '\0') {
    takeWord();
    if (std::strcmp(word.data(), "Y") == 0) {
      // Welsh "Y" and the pair "Y GRO" are names, not abbreviations.
      result += "Y ";
      if (rest[0] == '\0') break;
      takeWord();
      if (std::strcmp(word.data(), "GRO") == 0) {
        result += "GRO ";
        if (rest[0] == '\0') break;
        takeWord();
      }
    }
    const StreetAbbreviation *row = findAbbreviation(word.data(), result.empty(), rest[0] == '\0');
    result += row ? row->fullWord : word.data();
    result += ' ';
  }
  if (!result.empty()) result.pop_back();

  if (result.size() >= w) {
    std::memcpy(text, result.data(), w);
  } else {
    std::memcpy(text, result.data(), result.size());
    std::memset(text + result.size(), '\0', w - result.size());
  }
  return text;
}

void Cleanup(char *text) {
  std::string s(text);
  cleanupString(s);
  // The cleaned text is never longer than the original.
  std::memcpy(text, s.c_str(), s.size() + 1);
}

void removeMatchingChar(char *position) {
  char opener = *position;
  char closer;
  switch (opener) {
    case '\'': closer = '\''; break;
    case '(': closer = ')'; break;
    case '"': closer = '"'; break;
    default: return;
  }
  int depth = 0;
  for (char *p = position + 1; *p; ++p) {
    if (*p == closer) {
      if (depth == 0) {
        *p = ' ';
        return;
      }
      --depth;
    } else if (*p == opener) {
      ++depth;
    }
  }
}

int signcmp(const char *position, uint64_t signature, int k) {
  if (k < 0 || k >= TVX_SIGSTRS_ROWS) return 0;
  fillSignatures();
  const SignatureString &row = sigstrs[k];
  if ((row.signature & ~signature) != 0) return 0;  // a class the text lacks
  if (std::strncmp(position, row.text, static_cast<size_t>(row.length)) != 0) return 0;
  return row.length;
}

int checkForLetter(const char *position) {
  // An empty text has no second character to look at.
  if (position[0] == '\0' || position[1] != ' ') return 0;
  if (startsWith(position, "A HALF")) return 0;
  if (position[2] == '\0') return 1;
  return isLetter(position[2]) && position[3] != ' ' ? 1 : 0;
}

char *skipNumber(char *position) {
  char *p = skipBlanks(position);
  if (isDigit(*p)) {
    while (isDigit(*p)) ++p;
    if (isLetter(*p)) {
      if (p[1] == ' ') {
        p += 2;  // 12A ROSE
      } else if (isDigit(p[1])) {
        ++p;  // 12A3
        while (isDigit(*p)) ++p;
      } else if (startsWith(p, "ST ") || startsWith(p, "ND ") || startsWith(p, "RD ") ||
                 startsWith(p, "TH ")) {
        // An ordinal is a house number only as a floor: 1ST FLOOR.
        if (!startsWith(p + 3, "FLOOR")) return position;
        p += 3;
        for (int k = 0; k < 6 && *p; ++k) ++p;
      }
      // Otherwise letters go on (12ABC) and stay.
    }
  } else if (isLetter(*p)) {
    if (checkForLetter(p)) {
      p += 2;  // B ROSE COTTAGE
    } else if (isDigit(p[1])) {
      char *q = p + 1;
      while (isDigit(*q)) ++q;
      if (*q == ' ' || *q == '\0') p = q;  // A12
    }
  }
  return skipBlanks(p);
}

uint64_t getSignature(const char *text) {
  uint64_t signature = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
    signature |= trantable[*p];
  return signature;
}

char *decodeSignature(uint64_t mask, char *output) {
  char *out = output;
  for (int bit = 0; bit < 64; ++bit) {
    if (!(mask & (uint64_t{1} << bit))) continue;
    if (bit < 26)
      *out++ = static_cast<char>('A' + bit);
    else if (bit == 26)
      *out++ = ' ';
    else if (bit == 27)
      *out++ = '0';
    else if (bit == 29)
      *out++ = '|';
    else if (bit == 30)
      *out++ = '!';
  }
  *out = '\0';
  return output;
}

}  // extern "C"
