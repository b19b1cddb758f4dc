// Value-list writer: the relative coding, chosen per value among the forms
// the reader knows (layout in value_list_writer.h).  Every coded value is
// checked against the writer's own model of the reader before it is used.
#include "value_list_writer.h"

#include <cstring>

namespace tvxw {

namespace {

// Pairs a list slot with its kind; a slot missing from kKinds gets valueListKind's fallback, width
// 0, so any non-empty entry of it fails encodeValueList's width check.
struct KindRow {
  PcList list;
  ValueListKind kind;
};

// width, keepPrevious, countInStream, blankMarker, thoroughfare
const KindRow kKinds[] = {
    {PC_DEPSTREET, {60, true, true, true, true}},
    {PC_STREET, {60, true, true, true, true}},
    {PC_DBLDEPLOC, {35, true, false, true, false}},
    {PC_DEPLOC, {35, true, true, true, false}},
    {PC_TOWN, {30, true, false, true, false}},
    {PC_COUNTY, {31, true, false, true, false}},
    {PC_COUNTYABBR, {20, true, false, true, false}},
    {PC_TRADCOUNTY, {30, false, false, true, false}},
    {PC_ADMINCOUNTY, {30, false, false, true, false}},
    {PC_MAILSORT, {5, true, false, true, false}},
    {PC_STDCODE, {8, true, false, true, false}},
    {PC_WARD, {56, false, true, false, false}},
    {PC_CONSTITUENCY, {50, false, true, true, false}},
    {PC_TVREGION, {30, false, true, true, false}},
    {PC_NHS, {53, false, true, true, false}},
    {PC_NHSREGION, {43, false, false, true, false}},
    {PC_ORGANISATION, {60, false, false, true, false}},
    {PC_DEPARTMENT, {60, false, false, true, false}},
    {PC_BUILDING, {60, true, false, true, false}},
    {PC_SUBBUILDING, {60, true, false, true, false}},
    {PC_CENSUSCODE, {4, true, true, true, false}},
    {PC_PCT, {53, false, true, false, false}},
    {PC_EER, {42, false, true, false, false}},
    {PC_URBANRURAL, {62, false, true, false, false}},
    {PC_LEA, {53, false, true, false, false}},
    {PC_JUSTBUILT, {10, false, false, true, false}},
    {PC_SOALOWER, {9, true, false, true, false}},
    {PC_SOAMIDDLE, {9, true, false, true, false}},
    {PC_ALIAS1, {10240, false, false, true, false}},
    {PC_ALIAS2, {10240, false, false, true, false}},
    {PC_ALIAS3, {10240, false, false, true, false}},
    {PC_LAUA, {54, false, true, false, false}},
    {PC_WARDCODE9, {9, false, true, false, false}},
    {PC_PCTCODE9, {9, false, true, false, false}},
    {PC_CONSTITUENCYCODE9, {9, false, true, false, false}},
    {PC_EERCODE9, {9, false, true, false, false}},
    {PC_AUTHORITYCODE9, {9, false, true, false, false}},
    {PC_SUBCOUNTRY, {88, false, true, false, false}},
    {PC_SPARE_CODE, {4, true, false, true, false}},
    {PC_SPARE, {0, true, false, true, false}},
};

// Together with NUL, the characters streamSafe refuses in entries and coded values.
const char kReserved[] = "~<>\\*=\r\n";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the digit run starting at `from`: 0 when s[from] is no digit or `from` is at or past
// the end.
size_t digitCount(const std::string &s, size_t from = 0) {
  size_t n = from;
  while (n < s.size() && isDigit(s[n])) n++;
  return n - from;
}

// A digit run as a number, held at a bound no list reaches.
size_t number(const std::string &digits) {
  size_t n = 0;
  // Digits accumulate while n is at most 100000000, after which n is kept as it stands, so a long
  // run cannot overflow: "042" gives 42.
  for (char c : digits) n = n > 100000000 ? n : n * 10 + static_cast<size_t>(c - '0');
  return n;
}

bool streamSafe(const std::string &s) {
  for (char c : s)
    if (c == '\0' || std::strchr(kReserved, c)) return false;
  return true;
}

// Street type n as its thDesc text, which begins with a blank (see streetTypeNumber); out of range
// gives "", so "0HIGH" stores as plain "HIGH".
std::string streetWord(size_t n) {
  if (n < 1 || n > TVX_STREET_TYPES) return "";
  return thDesc[n - 1];
}

struct Candidate {
  std::string coded;
  AffixForm form;   // None for values written as they stand
};

}  // namespace

ValueListKind valueListKind(PcList list) {
  for (const KindRow &row : kKinds)
    if (row.list == list) return row.kind;
  return ValueListKind{0, true, false, true, false};
}

// Numbers start at 1 so that 0 can mean no match; the blank is prefixed because thDesc entries
// carry a leading blank.
int streetTypeNumber(const std::string &word) {
  for (int n = 1; n <= TVX_STREET_TYPES; n++)
    if (std::string(" ") + word == thDesc[n - 1]) return n;
  return 0;
}

// Tried in the order of the header's table: empty, non-digit start (blank marker or literal),
// street digits alone, $/| affix forms, else literal; the result is cut to the width as the reader
// would.
DecodedValue decodeCodedValue(const std::string &p, const std::string &c, const ValueListKind &kind) {
  DecodedValue out{"", false};
  if (c.empty()) {
    if (kind.keepPrevious) out.running = p;
  } else if (!isDigit(c[0])) {
    if (kind.blankMarker && c[0] == ' ') {
      out.running = c.substr(1);
      out.marked = true;
    } else {
      out.running = c;
    }
  } else {
    const size_t d = digitCount(c);
    const std::string rest = c.substr(d);
    if (kind.thoroughfare && rest.empty()) {
      // Street lists: new digits, then P with its own leading digits dropped: P "2HIGH", c "7"
      // gives "7HIGH".
      out.running = c + p.substr(digitCount(p));
    } else if (!rest.empty() && (rest[0] == '$' || rest[0] == '|')) {
      const char sign = rest[0], other = sign == '$' ? '|' : '$';
      size_t prefix = 0, suffix = 0;
      (sign == '$' ? prefix : suffix) = number(c.substr(0, d));
      std::string text = rest.substr(1);
      const size_t d2 = digitCount(text);
      // The second count is taken only when digits are followed by the other sign; otherwise they
      // stay text: "3$12X" keeps "12X" as text.
      if (d2 > 0 && d2 < text.size() && text[d2] == other) {
        (sign == '$' ? suffix : prefix) = number(text.substr(0, d2));
        text = text.substr(d2 + 1);
      }
      // Counts are clamped to P's length so substr stays in range; prefix and suffix may overlap.
      // P "NEWTON", "3$3|ARK" gives "NEWARKTON".
      prefix = prefix < p.size() ? prefix : p.size();
      suffix = suffix < p.size() ? suffix : p.size();
      out.running = p.substr(0, prefix) + text + p.substr(p.size() - suffix);
    } else {
      out.running = c;
    }
  }
  if (out.running.size() > static_cast<size_t>(kind.width)) out.running.resize(kind.width);
  return out;
}

std::string storedEntry(const std::string &running, bool marked, const ValueListKind &kind) {
  // Only unmarked street values beginning with digits expand: "2HIGH" becomes "HIGH" plus street
  // type 2, i.e. "HIGH STREET".
  if (!kind.thoroughfare || marked || running.empty() || !isDigit(running[0])) return running;
  const size_t d = digitCount(running);
  std::string out = running.substr(d) + streetWord(number(running.substr(0, d)));
  if (out.size() > static_cast<size_t>(kind.width)) out.resize(kind.width);
  return out;
}

bool encodeValueList(const std::vector<std::string> &entries, const ValueListKind &kind,
                     const ValueListCoding &coding, std::vector<std::string> *values,
                     std::string *error) {
  auto fail = [error](const std::string &why) {
    if (error) *error = why;
    return false;
  };
  const size_t width = static_cast<size_t>(kind.width);
  values->clear();
  // The count comes before the first value, so values[0] is the count for countInStream lists.
  if (kind.countInStream) values->push_back(std::to_string(entries.size()));
  if (entries.empty()) {
    values->push_back("");   // the reader takes one value even for no entries
    return true;
  }
  for (const std::string &e : entries) {
    if (e.size() > width) return fail("entry longer than the list's width: " + e);
    if (!streamSafe(e)) return fail("entry holds a reserved character: " + e);
  }

  // Running values that store as the entry: the street-number form, and
  // the entry itself when it stores as itself.
  auto runningForms = [&](const std::string &e) {
    std::vector<std::string> forms;
    if (kind.thoroughfare && coding.streetNumbers) {
      size_t blank = e.rfind(' ');
      if (blank != std::string::npos && blank > 0 && !isDigit(e[0])) {
        int n = streetTypeNumber(e.substr(blank + 1));
        // "HIGH STREET" splits at its last blank into "HIGH" and type 2, giving "2HIGH"; it is
        // kept only if it stores back as exactly the entry.
        std::string v = std::to_string(n) + e.substr(0, blank);
        if (n && v.size() <= width && storedEntry(v, false, kind) == e) forms.push_back(v);
      }
    }
    // In a street list an entry beginning with digits would be rewritten by storedEntry, so it is
    // not its own running value.
    if (storedEntry(e, false, kind) == e) forms.push_back(e);
    return forms;
  };

  std::string running;
  {
    std::vector<std::string> forms = runningForms(entries[0]);
    if (forms.empty()) return fail("a street list cannot begin with: " + entries[0]);
    // The street-number form is pushed before the entry itself, so it is preferred when both
    // exist.
    running = forms[0];
    values->push_back(running);
  }

  for (size_t i = 1; i < entries.size(); i++) {
    const std::string &e = entries[i];
    const std::string p = running;
    std::vector<Candidate> candidates;
    std::string next, chosen, chosenNext;
    // Decodes c against P as the reader would and compares the stored entry with e; on success
    // *out is the reader's new running value.
    auto works = [&](const std::string &c, std::string *out) {
      if (c.size() > width || !streamSafe(c)) return false;
      DecodedValue d = decodeCodedValue(p, c, kind);
      if (storedEntry(d.running, d.marked, kind) != e) return false;
      *out = d.running;
      return true;
    };
    bool found = false;
    // "" is tried first as the shortest coding; in lists without keepPrevious it decodes as empty
    // and so fits only an empty entry.
    if ((coding.repeats || !kind.keepPrevious) && works("", &next)) {
      chosenNext = next;
      found = true;
    }
    for (const std::string &v : runningForms(e)) {
      if (found) break;
      // Digits alone keep P's name and swap only the type, but they are used only when the
      // reader's running value comes out exactly as v.
      if (kind.thoroughfare && coding.numberOnly && isDigit(v[0])) {
        std::string digits = v.substr(0, digitCount(v));
        if (works(digits, &next) && next == v) {
          chosen = digits;
          chosenNext = next;
          found = true;
          break;
        }
      }
      candidates.push_back({v, AffixForm::None});
      size_t n = 0;
      while (n < p.size() && n < v.size() && p[n] == v[n]) n++;
      size_t m = 0;
      while (m < p.size() && m < v.size() && p[p.size() - 1 - m] == v[v.size() - 1 - m]) m++;
      const size_t mBoth = m < v.size() - n ? m : v.size() - n;
      const std::string ns = std::to_string(n), ms = std::to_string(m), mbs = std::to_string(mBoth);
      if (n > 0) candidates.push_back({ns + "$" + v.substr(n), AffixForm::Prefix});
      if (m > 0) candidates.push_back({ms + "|" + v.substr(0, v.size() - m), AffixForm::Suffix});
      if (n > 0 && mBoth > 0) {
        const std::string text = v.substr(n, v.size() - n - mBoth);
        candidates.push_back({ns + "$" + mbs + "|" + text, AffixForm::Both});
        candidates.push_back({mbs + "|" + ns + "$" + text, AffixForm::SuffixFirst});
      }
      // Decodes as prefix 0, suffix 0 and text v, so it carries v literally even when v begins
      // with digits or a blank.
      candidates.push_back({"0$0|" + v, AffixForm::None});
    }
    // A blank-marked entry is taken literally and, in street lists, not expanded.
    if (kind.blankMarker) candidates.push_back({" " + e, AffixForm::None});
    // The requested form is used at its first candidate that reads back; otherwise the shortest
    // search below decides.
    if (!found && coding.affix != AffixForm::Shortest && coding.affix != AffixForm::None) {
      // The requested form wherever it reads back.
      for (const Candidate &c : candidates)
        if (c.form == coding.affix && works(c.coded, &next)) {
          chosen = c.coded;
          chosenNext = next;
          found = true;
          break;
        }
    }
    if (!found) {
      // The shortest that reads back; without AffixForm::Shortest, the
      // shortest written as it stands.
      for (const Candidate &c : candidates) {
        if (coding.affix != AffixForm::Shortest && c.form != AffixForm::None) continue;
        // Strictly shorter wins, so among equal lengths the earliest candidate is kept.
        if ((!found || c.coded.size() < chosen.size()) && works(c.coded, &next)) {
          chosen = c.coded;
          chosenNext = next;
          found = true;
        }
      }
    }
    if (!found) return fail("no coding reads back as: " + e);
    values->push_back(chosen);
    // The reader's running value, not v, becomes P for the next entry, so later codings are
    // checked against what the reader holds.
    running = chosenNext;
  }
  return true;
}

}  // namespace tvxw
