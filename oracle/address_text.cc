// The library's own text functions for address formatting: Join, expAbbr,
// Format1 and PropFix.  They work on std::string inside; the exported
// versions edit the caller's buffers as the database side declares them.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "oracle_internal.h"
#include "tvxoracle.h"

namespace tvxo {

namespace {

const char kBlank = ' ';
// The longest text the formatting's line buffers (256 bytes) hold.
const size_t kLineChars = 255;
const unsigned char kPremiseMark = 0x87;  // a byte that may lead a premise text

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string upper(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Trims text and tells how many characters left its start.
size_t trimCounting(std::string &text) {
  size_t lead = text.find_first_not_of(kBlank);
  if (lead == std::string::npos) {
    size_t all = text.size();
    text.clear();
    return all;
  }
  text.erase(0, lead);
  text.erase(text.find_last_not_of(kBlank) + 1);
  return lead;
}

// The text expAbbr works on, as a run of cells.  A cell is one character
// of the text (the caller's own, or a blank put in behind a replacement),
// or a whole replacement put in, standing for all its characters at once.
// What a replacement puts in is never searched again, so a replacement
// that holds the abbreviation itself is expanded once and no more; a piece
// is looked into only for its first character and for the blanks at its
// ends, which trimming the text may take off.  However long the
// replacement, the text stays one cell per character of the caller's text,
// and the characters are written out only up to the room the caller has.
class Expansion {
 public:
  Expansion(const std::string &text, const std::string &abbreviation,
            const std::string &replacement)
      : word_(abbreviation), rep_(replacement) {
    const size_t lead = rep_.find_first_not_of(kBlank);
    repBlank_ = lead == std::string::npos;
    repLead_ = repBlank_ ? rep_.size() : lead;
    repEnd_ = repBlank_ ? 0 : rep_.find_last_not_of(kBlank) + 1;
    cells_.reserve(text.size());
    for (char c : text) cells_.push_back(own(c));
  }

  // Runs the steps of the mode; true when anything was replaced.
  bool run(int mode) {
    const bool atStart = mode == EXP_START || mode == EXP_ANY;
    const bool atEnd = mode == EXP_END || mode == EXP_ANY;
    const size_t len = word_.size();
    bool replaced = false;
    Cells &t = cells_;

    // At the start, followed by a blank.
    if (atStart && t.size() > len && ownWordAt(t, 0) && isOwn(t[len], ' ')) {
      replaceFront(len + 1, !rep_.empty());
      replaced = true;
    }
    // At the start, followed by a point.
    if (atStart && t.size() > len && ownWordAt(t, 0) && isOwn(t[len], '.')) {
      const bool blankFollows = t.size() > len + 1 && firstChar(t[len + 1]) == ' ';
      replaceFront(len + 1, !blankFollows);
      replaced = true;
    }
    // At the end, after a blank.
    if (atEnd && t.size() > len && isOwn(t[t.size() - len - 1], ' ') &&
        ownWordAt(t, t.size() - len)) {
      replaceBack(len);
      replaced = true;
    }
    // At the end, after a blank and followed by a point.
    if (atEnd && t.size() > len + 1 && isOwn(t.back(), '.') &&
        isOwn(t[t.size() - len - 2], ' ') && ownWordAt(t, t.size() - len - 1)) {
      replaceBack(len + 1);
      replaced = true;
    }
    if (mode == EXP_ANY) {
      if (innerWords(' ')) replaced = true;
      if (innerWords('.')) replaced = true;
    }
    return replaced;
  }

  // The text, cut to at most maxChars characters.
  std::string text(size_t maxChars) const {
    std::string out;
    for (const Cell &cell : cells_) {
      if (out.size() >= maxChars) break;
      if (cell.kind & kPiece) {
        const size_t from = (cell.kind & kFrontTrimmed) ? repLead_ : 0;
        const size_t to = (cell.kind & kBackTrimmed) ? repEnd_ : rep_.size();
        out.append(rep_, from, std::min(to - from, maxChars - out.size()));
      } else {
        out.push_back(cell.c);
      }
    }
    return out;
  }

 private:
  // A piece's blanks at either end, once trimmed off, are gone for good;
  // a piece is always the whole replacement less those.
  enum : unsigned char { kOwn = 0, kPiece = 1, kFrontTrimmed = 2, kBackTrimmed = 4 };
  struct Cell {
    char c;              // the character of an own cell
    unsigned char kind;  // kOwn, or kPiece with its trimmed ends
  };
  using Cells = std::vector<Cell>;

  static Cell own(char c) { return Cell{c, kOwn}; }
  static bool isOwn(const Cell &cell, char c) { return cell.kind == kOwn && cell.c == c; }

  bool blank(const Cell &cell) const { return cell.kind & kPiece ? repBlank_ : cell.c == ' '; }
  char firstChar(const Cell &cell) const {
    if (!(cell.kind & kPiece)) return cell.c;
    return rep_[(cell.kind & kFrontTrimmed) ? repLead_ : 0];
  }
  // Takes the blanks off the front or back of a cell that is not blank.
  static void trimFront(Cell &cell) {
    if (cell.kind & kPiece) cell.kind |= kFrontTrimmed;
  }
  static void trimBack(Cell &cell) {
    if (cell.kind & kPiece) cell.kind |= kBackTrimmed;
  }

  // An empty replacement puts in no cell at all.
  void putReplacement(Cells &out) const {
    if (!rep_.empty()) out.push_back(Cell{0, kPiece});
  }

  // Whether the abbreviation stands at t[pos] in the caller's own
  // characters, any case.
  bool ownWordAt(const Cells &t, size_t pos) const {
    if (pos > t.size() || t.size() - pos < word_.size()) return false;
    for (size_t i = 0; i < word_.size(); i++) {
      const Cell &cell = t[pos + i];
      if (cell.kind != kOwn || std::toupper(static_cast<unsigned char>(cell.c)) !=
                                   std::toupper(static_cast<unsigned char>(word_[i])))
        return false;
    }
    return true;
  }

  // Puts the replacement (and a blank behind it when `blankAfter`) in place
  // of the first n cells, or the replacement in place of the last n; then
  // trims the text.
  void replaceFront(size_t n, bool blankAfter) {
    Cells put;
    putReplacement(put);
    if (blankAfter) put.push_back(own(' '));
    cells_.erase(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(n));
    cells_.insert(cells_.begin(), put.begin(), put.end());
    trimAll();
  }
  void replaceBack(size_t n) {
    cells_.resize(cells_.size() - n);
    putReplacement(cells_);
    trimAll();
  }

  void trimAll() {
    Cells &t = cells_;
    size_t lead = 0;
    while (lead < t.size() && blank(t[lead])) lead++;
    t.erase(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(lead));
    while (!t.empty() && blank(t.back())) t.pop_back();
    if (!t.empty()) {
      trimFront(t.front());
      trimBack(t.back());
    }
  }

  // Every inner word followed by `tail` (a blank or a point), leftmost
  // first, in one pass over the text.  The text is what has been written
  // (out) followed by what is still to be read (in[i, e)); the search for
  // the next word starts where the last replacement ended, so nothing
  // written is ever looked at again.  After each replacement the whole
  // text is trimmed: its front only while what has been written is all
  // blank, its back only where what is still to be read ends in blanks.
  bool innerWords(char tail) {
    const size_t len = word_.size(), need = len + 2;
    Cells in;
    in.swap(cells_);
    Cells &out = cells_;
    size_t i = 0, e = in.size();
    bool replaced = false;
    for (size_t p = i; e >= need && p <= e - need;) {
      if (!(isOwn(in[p], ' ') && isOwn(in[p + len + 1], tail) && ownWordAt(in, p + 1))) {
        p++;
        continue;
      }
      out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i),
                 in.begin() + static_cast<std::ptrdiff_t>(p + 1));
      putReplacement(out);
      if (tail == ' ') {
        i = p + 1 + len;  // the blank behind the word may lead the next one
      } else if (p + len + 2 < e && firstChar(in[p + len + 2]) == ' ') {
        i = p + len + 2;
      } else {
        in[p + len + 1] = own(' ');  // the point gives way to a blank
        i = p + len + 1;
      }
      replaced = true;

      // Trimming: the front, when nothing but blanks has been written.
      size_t lead = 0;
      while (lead < out.size() && blank(out[lead])) lead++;
      out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(lead));
      if (!out.empty()) {
        trimFront(out.front());
      } else {
        while (i < e && blank(in[i])) i++;
        if (i < e) trimFront(in[i]);
      }
      // The back, in what is still to be read or, when that is all blank,
      // in what has been written.
      while (e > i && blank(in[e - 1])) e--;
      if (e > i) {
        trimBack(in[e - 1]);
      } else {
        while (!out.empty() && blank(out.back())) out.pop_back();
        if (!out.empty()) trimBack(out.back());
      }
      p = i;
    }
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i),
               in.begin() + static_cast<std::ptrdiff_t>(e));
    return replaced;
  }

  const std::string &word_, &rep_;
  bool repBlank_;    // the replacement is empty or all blanks
  size_t repLead_;   // where the replacement starts, its leading blanks off
  size_t repEnd_;    // where it ends, its trailing blanks off
  Cells cells_;
};

// The text's leading number as the runtime library reads it (blanks and a
// sign allowed before the digits); 0 without one.
long leadingNumber(const char *text) { return std::strtol(text, nullptr, 10); }

}  // namespace

std::string trimmed(const std::string &text) {
  std::string t = text;
  trimCounting(t);
  return t;
}

std::string fieldText(const char *record, int off, int width) {
  const char *field = record + off;
  size_t n = 0;
  while (n < static_cast<size_t>(width) && field[n]) n++;
  return trimmed(std::string(field, n));
}

void putText(char *out, size_t cap, const std::string &text) {
  if (!out || cap == 0) return;
  size_t n = text.size() < cap - 1 ? text.size() : cap - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

std::string joinText(std::string first, std::string second) {
  first = trimmed(first);
  second = trimmed(second);
  std::string result;
  if (second.empty())
    result = first;
  else if (first.empty())
    result = second;
  else
    result = first + (first.back() == ',' ? " " : ", ") + second;
  result = trimmed(result);
  if (!result.empty()) {
    if (result.back() == ',') {
      result.pop_back();
      result = trimmed(result);
    }
    if (!result.empty() && result.front() == ',') {
      result.erase(0, 1);
      result = trimmed(result);
    }
  }
  return result;
}

bool expandAbbreviation(std::string &text, const std::string &abbreviation,
                        const std::string &replacement, int mode, size_t maxChars) {
  if (text.empty()) return false;
  Expansion t(text, abbreviation, replacement);
  if (!t.run(mode)) return false;
  text = t.text(maxChars);
  return true;
}

bool isPlainNumber(const std::string &text) {
  const char *start = text.c_str();
  if (static_cast<unsigned char>(*start) == kPremiseMark) start++;
  if (leadingNumber(start) == 0) return false;
  const size_t n = text.size();
  if (n >= 1 && text[n - 1] >= '1' && text[n - 1] <= '9') return true;
  return n >= 2 && isDigit(text[n - 2]);
}

std::string splitPremise(std::string &premise) {
  // A short premise that starts with a number is the number.
  if (leadingNumber(premise.c_str()) > 0 && premise.size() <= 5) {
    std::string number = trimmed(premise);
    for (char &c : number)
      if (c == ' ') c = '-';
    premise.clear();
    return number;
  }

  // Flats and the like keep their premise whole.
  std::string work;
  for (size_t i = 0; i < premise.size(); i++) {
    unsigned char c = static_cast<unsigned char>(premise[i]);
    if (c == kPremiseMark) {
      if (i > 0) work += ' ';
    } else {
      work += premise[i];
    }
  }
  work = upper(work);
  size_t comma = work.find(',');
  if (comma != std::string::npos) work = trimmed(work.substr(comma + 1));
  static const char *const kFlatWords[] = {"FLAT", "APARTMENT", "ROOM",  "APT",   "APPT",
                                           "UNIT", "SUITE",     "APEX",  "UNITS", "PO BOX"};
  std::string probe = work;
  for (const char *word : kFlatWords) {
    expandAbbreviation(probe, word, "X", EXP_ANY);
    if (probe.size() != work.size()) return std::string();
  }

  // A number at the end, behind the last word with a letter.
  const size_t n = premise.size();
  if (n < 2 || (!isDigit(premise[n - 1]) && !isDigit(premise[n - 2]))) return std::string();
  const std::string up = upper(premise);
  size_t blank = std::string::npos;
  for (size_t i = n - 1; i-- > 0;) {
    if (up[i] >= 'A' && up[i] <= 'Z') break;
    if (up[i] == ' ') blank = i;
  }
  if (blank == std::string::npos || blank == 0) return std::string();
  std::string number = trimmed(premise.substr(blank));
  for (size_t i = 0; i < number.size(); i++)
    if (number[i] == ' ' && (i == 0 || number[i - 1] != ',')) number[i] = '-';
  premise.erase(blank);
  return number;
}

}  // namespace tvxo

extern "C" {

void Join(char *result, char *first, char *second) {
  std::string a = tvxo::trimmed(tvxo::orEmpty(first));
  std::string b = tvxo::trimmed(tvxo::orEmpty(second));
  if (first) std::memcpy(first, a.c_str(), a.size() + 1);
  if (second) std::memcpy(second, b.c_str(), b.size() + 1);
  std::string joined = tvxo::joinText(a, b);
  if (result) std::memcpy(result, joined.c_str(), joined.size() + 1);
}

int expAbbr(char *text, const char *abbreviation, const char *replacement, int mode) {
  if (!text) return 0;
  std::string t(text);
  // The caller's buffer is known to hold the text it gave and, as every
  // line buffer of the formatting does, 255 characters and a terminator:
  // a longer result is cut to that, and never built further.
  const size_t room = std::max(t.size(), tvxo::kLineChars);
  bool replaced = tvxo::expandAbbreviation(t, tvxo::orEmpty(abbreviation),
                                           tvxo::orEmpty(replacement), mode, room);
  if (replaced) std::memcpy(text, t.c_str(), t.size() + 1);
  return replaced ? 1 : 0;
}

void PropFix(char *premise, char *number) {
  if (number) number[0] = '\0';
  if (!premise) return;
  std::string p(premise);
  std::string n = tvxo::splitPremise(p);
  std::memcpy(premise, p.c_str(), p.size() + 1);
  if (number) std::memcpy(number, n.c_str(), n.size() + 1);
}

int Format1(const char *text) { return text && tvxo::isPlainNumber(text) ? 1 : 0; }

}  // extern "C"
