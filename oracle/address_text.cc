// The library's own text functions for address formatting: Join, expAbbr,
// Format1 and PropFix.  They work on std::string inside; the exported
// versions edit the caller's buffers as the database side declares them.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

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

// Case-blind comparison of text[pos, pos + word.size()) with word.
bool wordAt(const std::string &text, size_t pos, const std::string &word) {
  if (pos > text.size() || text.size() - pos < word.size()) return false;
  for (size_t i = 0; i < word.size(); i++)
    if (std::toupper(static_cast<unsigned char>(text[pos + i])) !=
        std::toupper(static_cast<unsigned char>(word[i])))
      return false;
  return true;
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

// A text that expAbbr is working on, with a mark for every character that
// a replacement has put in: what a replacement puts in is never searched
// again, so a replacement that holds the abbreviation itself is expanded
// once and no more.
struct MarkedText {
  static constexpr char kOwn = 0, kPut = 1;
  std::string text;
  std::string put;  // kPut where text holds a replacement's character

  explicit MarkedText(const std::string &t) : text(t), put(t.size(), kOwn) {}
  size_t size() const { return text.size(); }

  // True when none of text[pos, pos + n) was put in by a replacement.
  bool original(size_t pos, size_t n) const { return put.find(kPut, pos) >= pos + n; }

  // First position at or after `from` where `lead`, the word and `tail`
  // stand in the caller's own text, any case; npos when there is none.
  size_t find(size_t from, const std::string &word, char lead, char tail) const {
    const size_t need = word.size() + 2;
    for (size_t p = from; p < text.size() && text.size() - p >= need; p++)
      if (text[p] == lead && text[p + word.size() + 1] == tail && wordAt(text, p + 1, word) &&
          original(p, need))
        return p;
    return std::string::npos;
  }

  // Puts the replacement (marked) and `after` (a separating blank, not
  // marked) in place of text[pos, pos + n), then trims the text; returns
  // how many characters the trimming took from its start.
  size_t replace(size_t pos, size_t n, const std::string &replacement, const std::string &after) {
    text.replace(pos, n, replacement + after);
    put.replace(pos, n, std::string(replacement.size(), kPut) + std::string(after.size(), kOwn));
    size_t gone = trimCounting(text);
    put.erase(0, gone);
    put.resize(text.size());
    return gone;
  }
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
                        const std::string &replacement, int mode) {
  if (text.empty()) return false;
  const bool atStart = mode == EXP_START || mode == EXP_ANY;
  const bool atEnd = mode == EXP_END || mode == EXP_ANY;
  const size_t len = abbreviation.size();
  bool replaced = false;
  MarkedText t(text);

  // At the start, followed by a blank.
  if (atStart && wordAt(t.text, 0, abbreviation) && t.size() > len && t.text[len] == ' ' &&
      t.original(0, len + 1)) {
    t.replace(0, len + 1, replacement, replacement.empty() ? "" : " ");
    replaced = true;
  }
  // At the start, followed by a point.
  if (atStart && wordAt(t.text, 0, abbreviation) && t.size() > len && t.text[len] == '.' &&
      t.original(0, len + 1)) {
    bool blankFollows = t.size() > len + 1 && t.text[len + 1] == ' ';
    t.replace(0, len + 1, replacement, blankFollows ? "" : " ");
    replaced = true;
  }
  // At the end, after a blank.
  if (atEnd && t.size() > len && t.text[t.size() - len - 1] == ' ' &&
      wordAt(t.text, t.size() - len, abbreviation) && t.original(t.size() - len - 1, len + 1)) {
    t.replace(t.size() - len, len, replacement, "");
    replaced = true;
  }
  // At the end, after a blank and followed by a point.
  if (atEnd && t.size() > len + 1 && t.text.back() == '.' &&
      t.text[t.size() - len - 2] == ' ' && wordAt(t.text, t.size() - len - 1, abbreviation) &&
      t.original(t.size() - len - 2, len + 2)) {
    t.replace(t.size() - len - 1, len + 1, replacement, "");
    replaced = true;
  }

  if (mode == EXP_ANY) {
    // Every inner word, leftmost first, then every inner word followed by a
    // point.  Both passes pass over what a replacement put in and go on
    // behind each replacement, so a replacement that holds the word itself
    // is never expanded again and the text grows by one replacement per
    // word of the caller's text.
    size_t from = 0;
    for (size_t p; (p = t.find(from, abbreviation, ' ', ' ')) != std::string::npos;) {
      size_t gone = t.replace(p + 1, len, replacement, "");
      size_t next = p + 1 + replacement.size();  // the blank behind the replacement
      from = next > gone ? next - gone : 0;
      replaced = true;
    }
    from = 0;
    for (size_t p; (p = t.find(from, abbreviation, ' ', '.')) != std::string::npos;) {
      bool blankFollows = t.size() > p + len + 2 && t.text[p + len + 2] == ' ';
      size_t gone = t.replace(p + 1, len + 1, replacement, blankFollows ? "" : " ");
      size_t next = p + 1 + replacement.size();
      from = next > gone ? next - gone : 0;
      replaced = true;
    }
  }
  if (replaced) text = t.text;
  return replaced;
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
  bool replaced = tvxo::expandAbbreviation(t, tvxo::orEmpty(abbreviation),
                                           tvxo::orEmpty(replacement), mode);
  if (replaced) {
    // The caller's buffer is known to hold the text it gave and, as every
    // line buffer of the formatting does, 255 characters and a terminator:
    // a longer result is cut to that.
    size_t room = std::max(std::strlen(text), tvxo::kLineChars);
    size_t n = std::min(t.size(), room);
    std::memcpy(text, t.data(), n);
    text[n] = '\0';
  }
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
