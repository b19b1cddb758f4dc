// Writer of text streams and number columns.
//
// Stream: each value followed by a terminator that also codes how many
// empty values follow it:
//     '~' 0    '<' 1    '>' 2    '\' 255    '*' hh  hh - 1 (hh 01..FF)
//     '=' c    c - 45 (c from '-')
// Values may not hold the reserved characters ~ < > \ * = CR LF.
//
// Number column (one stream value):
//     first value in decimal digits, then per step a code and an optional
//     repeat count (['@'] digits k: the step k times in all)
// A step's table value d is the value itself (mode 0) or the difference to
// the previous value plus 6 (mode 1).  Step code forms:
//     Letter       x             d = x - 'A'
//     Comma        ',' x         d = x - 40
//     Colon        ':' x         d = x - 15
//     Question     '?' x         d = x + 10
//     OpenParen    '(' x         d = 40 - x
//     CloseParen   ')' x         d = 15 - x
//     Plus         '+' n         d = n + 75
//     MinusDigits  '-' n         d = -(n + 50)
//     MinusLetter  '-' L         d = -(L - 'A')
//     MinusComma   '-' ',' x     d = -(x - 40)     MinusOpenParen  '-' '(' x  the same
//     MinusColon   '-' ':' x     d = -(x - 15)     MinusCloseParen '-' ')' x  the same
//     MinusQuestion '-' '?' x    d = -(x + 10)
//     Negate       '-' '-'       d = minus the previous step's d (as lowered
//                                by 6 in mode 1)
#ifndef TVXW_TEXT_STREAM_WRITER_H
#define TVXW_TEXT_STREAM_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace tvxw {

// How a run of empty values after a value is coded.
enum class EmptyRun {
  Auto,       // '~', '<', '>', '\' or '*hh', whichever codes the run exactly
  Tilde,      // no run codes: every empty value gets its own '~'
  Less,       // '<' for one empty value at a time
  Greater,    // '>' for two, '<' for one
  Backslash,  // '\' for 255; shorter runs as separate '~' values
  Star,       // '*hh' for up to 254 ('*01' for none)
  Equals      // '=c' for up to 81 ('=-' for none)
};

// The terminator for a value followed by `follow` empty values; *coded is
// how many of them it codes (the rest must follow as values of their own).
std::string terminatorFor(int follow, EmptyRun coding, int *coded);
// The stream of `values`; false when a value holds a reserved character.
bool buildTextStream(const std::vector<std::string> &values, EmptyRun coding, std::string *out);

enum class StepForm {
  Auto,  // the form that spells x with a capital letter
  Letter, Comma, Colon, Question, OpenParen, CloseParen, Plus,
  MinusDigits, MinusLetter, MinusComma, MinusOpenParen, MinusColon, MinusCloseParen,
  MinusQuestion, Negate
};

// Appends the code of table value d in `form`; `previous` is the d of the
// step before (for Negate).  False when the form cannot spell d with a
// printable character the stream does not reserve.
bool encodeStep(int32_t d, StepForm form, int32_t previous, std::string *out);

struct NumberColumnOptions {
  int mode = 0;                  // 0 independent values, 1 running values
  std::vector<StepForm> forms;   // form of the i-th code, cycling; empty = Auto
  bool useRepeats = true;        // code a run of equal steps once with a count
  bool atBeforeRepeat = false;   // '@' before every count (always after digits)
  bool trimTail = true;          // leave the last run to the reader's end fill
};

// The number column of `values` (values[0] must not be negative); false
// when a step cannot be spelled in its requested form.
bool encodeNumberColumn(const std::vector<int32_t> &values, const NumberColumnOptions &options,
                        std::string *out);

}  // namespace tvxw

#endif
