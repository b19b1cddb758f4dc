// Text stream and number-column writer; layouts in text_stream_writer.h.
#include "text_stream_writer.h"

#include <cstdio>
#include <cstring>

namespace tvxw {

namespace {

// The terminator characters and line ends; reserved() also counts NUL.
const char kReserved[] = "~<>\\*=\r\n";

bool reserved(char c) { return c == '\0' || std::strchr(kReserved, c) != nullptr; }

// A character that can stand as an argument x: printable, not reserved.
bool argumentOk(int64_t x) { return x >= 0x20 && x <= 0x7E && !reserved(static_cast<char>(x)); }

bool isDigit(int64_t c) { return c >= '0' && c <= '9'; }
bool isLetter(int64_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A character that reads as a plain code x - 'A': none of the characters
// that open other codes, no digit, no '@' (passed over after a code).
bool plainOk(int64_t x) {
  // The reader takes a step code that begins with one of these characters or a digit for another
  // form, and passes over '@', so Letter must avoid them all.
  return argumentOk(x) && !isDigit(x) && !std::strchr(",:?()+-@", static_cast<char>(x));
}

// Appends nothing when the character is not allowed, so a failed step leaves out unchanged.
bool put(std::string *out, const char *lead, int64_t x, bool ok) {
  if (!ok) return false;
  *out += lead;
  out->push_back(static_cast<char>(x));
  return true;
}

// Each range of 25 maps to a form whose argument is a capital letter. For example, d = 30 gives
// Comma ',' 'F' (30 + 40 = 70), and d = -60 gives CloseParen ')' 'K' (15 + 60 = 75).
StepForm autoForm(int64_t d) {
  if (d >= 0 && d <= 25) return StepForm::Letter;
  if (d >= 26 && d <= 50) return StepForm::Comma;
  if (d >= 51 && d <= 75) return StepForm::Colon;
  if (d >= 76 && d <= 100) return StepForm::Question;
  if (d > 100) return StepForm::Plus;
  if (d >= -25) return StepForm::MinusLetter;
  if (d >= -50) return StepForm::OpenParen;
  if (d >= -75) return StepForm::CloseParen;
  if (d >= -100) return StepForm::MinusQuestion;
  return StepForm::MinusDigits;
}

}  // namespace

// A negative follow counts as 0. In Auto, runs of 3 to 254 use '*' with follow + 1 in hex, so 10
// empty values give "*0B". Longer runs are capped at 255 and coded as '\'. For Equals, the
// character is '-' plus the count, so 3 gives "=0".
std::string terminatorFor(int follow, EmptyRun coding, int *coded) {
  if (follow < 0) follow = 0;
  int t = 0;
  std::string out;
  switch (coding) {
    case EmptyRun::Auto:
      if (follow >= 255) {
        t = 255;
        out = "\\";
      } else if (follow <= 2) {
        t = follow;
        out = follow == 0 ? "~" : follow == 1 ? "<" : ">";
      } else {
        char hex[8];
        t = follow;
        std::snprintf(hex, sizeof hex, "*%02X", t + 1);
        out = hex;
      }
      break;
    case EmptyRun::Tilde:
      out = "~";
      break;
    case EmptyRun::Less:
      t = follow >= 1 ? 1 : 0;
      out = t ? "<" : "~";
      break;
    case EmptyRun::Greater:
      t = follow >= 2 ? 2 : follow;
      out = t == 2 ? ">" : t == 1 ? "<" : "~";
      break;
    case EmptyRun::Backslash:
      t = follow >= 255 ? 255 : 0;
      out = t ? "\\" : "~";
      break;
    case EmptyRun::Star: {
      char hex[8];
      t = follow > 254 ? 254 : follow;
      std::snprintf(hex, sizeof hex, "*%02X", t + 1);
      out = hex;
      break;
    }
    case EmptyRun::Equals:
      t = follow > 81 ? 81 : follow;
      out = "=";
      out.push_back(static_cast<char>('-' + t));
      break;
  }
  *coded = t;
  return out;
}

// Every value is checked before anything is written, so on failure out is left empty. For each
// value it counts the empty values after it (at most 255), emits a terminator, and skips the ones
// that terminator coded. Empty values it did not code come back as values with terminators of
// their own. With Tilde, "a", "", "" gives "a~~~"; with Auto it gives "a>".
bool buildTextStream(const std::vector<std::string> &values, EmptyRun coding, std::string *out) {
  out->clear();
  for (const std::string &v : values)
    for (char c : v)
      if (reserved(c)) return false;
  size_t i = 0;
  while (i < values.size()) {
    size_t follow = 0;
    while (i + 1 + follow < values.size() && values[i + 1 + follow].empty()) follow++;
    int coded = 0;
    *out += values[i];
    *out += terminatorFor(follow > 255 ? 255 : static_cast<int>(follow), coding, &coded);
    i += 1 + static_cast<size_t>(coded);
  }
  return true;
}

// d is widened to 64 bits so sums like d + 'A' cannot overflow for extreme int32 values. Negate
// compares in unsigned arithmetic, so negation wraps at 32 bits as the reader's does.
bool encodeStep(int32_t d32, StepForm form, int32_t previous, std::string *out) {
  const int64_t d = d32;
  if (form == StepForm::Auto) form = autoForm(d);
  switch (form) {
    case StepForm::Auto:
      return false;
    case StepForm::Letter:
      return put(out, "", d + 'A', plainOk(d + 'A'));
    case StepForm::Comma:
      return put(out, ",", d + 40, argumentOk(d + 40));
    case StepForm::Colon:
      return put(out, ":", d + 15, argumentOk(d + 15));
    case StepForm::Question:
      return put(out, "?", d - 10, argumentOk(d - 10));
    case StepForm::OpenParen:
      return put(out, "(", 40 - d, argumentOk(40 - d));
    case StepForm::CloseParen:
      return put(out, ")", 15 - d, argumentOk(15 - d));
    case StepForm::Plus:
      // Takes any d of at least 75 as decimal digits, so d = 120 gives "+45".
      if (d < 75) return false;
      *out += "+" + std::to_string(d - 75);
      return true;
    case StepForm::MinusDigits:
      // Takes any d of at most -50 as decimal digits, so d = -60 gives "-10".
      if (d > -50) return false;
      *out += "-" + std::to_string(-d - 50);
      return true;
    case StepForm::MinusLetter:
      // isLetter also accepts lower case, so d from -57 to -32 is spelled 'a' to 'z', besides d
      // from -25 to 0 as 'A' to 'Z'.
      return put(out, "-", 'A' - d, isLetter('A' - d));
    case StepForm::MinusComma:
      return put(out, "-,", 40 - d, argumentOk(40 - d));
    case StepForm::MinusOpenParen:
      return put(out, "-(", 40 - d, argumentOk(40 - d));
    case StepForm::MinusColon:
      return put(out, "-:", 15 - d, argumentOk(15 - d));
    case StepForm::MinusCloseParen:
      return put(out, "-)", 15 - d, argumentOk(15 - d));
    case StepForm::MinusQuestion:
      return put(out, "-?", -d - 10, argumentOk(-d - 10));
    case StepForm::Negate:
      if (static_cast<uint32_t>(d32) != 0u - static_cast<uint32_t>(previous)) return false;
      *out += "--";
      return true;
  }
  return false;
}

bool encodeNumberColumn(const std::vector<int32_t> &values, const NumberColumnOptions &options,
                        std::string *out) {
  out->clear();
  if (values.empty()) return true;
  // The first value is written as plain decimal digits, so it cannot carry a sign.
  if (values[0] < 0) return false;
  *out = std::to_string(values[0]);
  const bool running = options.mode == 1;

  // Table value d of each step, and the d the reader keeps (lowered by 6
  // in mode 1); both wrap at 32 bits as the reader's arithmetic does.
  struct Run {
    int32_t table;
    int32_t kept;
    size_t length;
  };
  std::vector<Run> runs;
  for (size_t i = 1; i < values.size(); i++) {
    // Computed in uint32 so that differences wrap as in the reader. Mode 1 stores the difference
    // plus 6: values 10, 11, 12, 12 give table values 7, 7, 6.
    uint32_t kept = running ? static_cast<uint32_t>(values[i]) - static_cast<uint32_t>(values[i - 1])
                            : static_cast<uint32_t>(values[i]);
    uint32_t table = running ? kept + 6u : kept;
    Run r{static_cast<int32_t>(table), static_cast<int32_t>(kept), 1};
    // Only adjacent steps with equal table values merge into one run with a count.
    if (options.useRepeats && !runs.empty() && runs.back().table == r.table)
      runs.back().length++;
    else
      runs.push_back(r);
  }
  // With trimTail, the last run keeps only one step. A single run whose kept value is 0 is dropped
  // entirely: mode 1 values 5, 5, 5 code as just "5".
  if (options.trimTail && !runs.empty()) {
    // The reader fills the column with its last step (0 before any code).
    if (runs.size() == 1 && runs[0].kept == 0) runs.clear();
    else runs.back().length = 1;
  }

  int32_t previous = 0;
  for (size_t j = 0; j < runs.size(); j++) {
    // Forms cycle by run index, not by value index, so a merged run uses one form.
    StepForm form = options.forms.empty() ? StepForm::Auto : options.forms[j % options.forms.size()];
    std::string code;
    if (!encodeStep(runs[j].table, form, previous, &code)) return false;
    *out += code;
    if (runs[j].length > 1) {
      // '@' is forced after a code ending in a digit (Plus, MinusDigits), otherwise the count
      // would run into it: "+45" three times gives "+45@3". The values 10, 11, 12, 12 in mode 1
      // give "10H2G".
      if (options.atBeforeRepeat || isDigit(code.back())) out->push_back('@');
      *out += std::to_string(runs[j].length);
    }
    // previous holds the kept value (lowered by 6 in mode 1), the d that a following Negate must
    // cancel.
    previous = runs[j].kept;
  }
  return true;
}

}  // namespace tvxw
