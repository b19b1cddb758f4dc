// Compact text codings.
//
// Front-coded line, letter form (k = characters shared with the line before):
//     k = 2..25:  'a' + k  ('c'..'z'), then the line from position k
//     k = 0, 1:   the line unchanged (so no line may begin with 'a'..'z')
//     a longer shared prefix is coded as 25
// Front-coded line, byte form:
//     count byte: k + 20, read unsigned (20..255, k = 0..235, capped at 235)
//     rest:       the line from position k
// Blank runs:
//     five or more blanks -> TAB, the run's length in decimal digits, and a
//     second TAB when the character after the run is a digit or a TAB
//     (the decoder reads at most seven digits)
//
// Decoders trust nothing in a coded line: a shared count beyond the previous
// line's length, a count byte below 20 or an empty line is held to what the
// previous line actually has.
#include "compact_text.h"

#include <cstdio>
#include <cstring>

namespace {

const size_t kMaxLetterShared = 25;
const size_t kMaxByteShared = 235;
const unsigned kByteBias = 20;
const size_t kMinBlankRun = 5;
const int kMaxRunDigits = 7;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Leading characters common to both texts.
size_t sharedPrefix(const char *a, const char *b) {
  size_t k = 0;
  while (a[k] && b[k] && a[k] == b[k]) k++;
  return k;
}

// previous keeps its first k characters (k no more than its length) and
// gets tail after them; line becomes the decoded text.
void rebuild(char *line, char *previous, size_t k, const char *tail) {
  size_t held = std::strlen(previous);
  if (k > held) k = held;
  std::memmove(previous + k, tail, std::strlen(tail) + 1);
  std::strcpy(line, previous);
}

}  // namespace

extern "C" {

char *replaceSameLeadingCharsWithAlphabetic(char *line, char *previous) {
  size_t k = sharedPrefix(line, previous);
  std::strcpy(previous, line);
  if (k > kMaxLetterShared) k = kMaxLetterShared;
  if (k >= 2) {
    line[0] = static_cast<char>('a' + k);
    std::memmove(line + 1, line + k, std::strlen(line + k) + 1);
  }
  return line;
}

char *undoReplaceSameLeadingCharsWithAlphabetic(char *line, char *previous) {
  if (line[0] >= 'a' && line[0] <= 'z') {
    rebuild(line, previous, static_cast<size_t>(line[0] - 'a'), line + 1);
  } else {
    std::strcpy(previous, line);
  }
  return line;
}

char *compressLine(char *line, char *previous) {
  return replaceSameLeadingCharsWithAlphabetic(line, previous);
}

char *uncompressLine(char *line, char *previous) {
  return undoReplaceSameLeadingCharsWithAlphabetic(line, previous);
}

char *replaceSameLeadingCharsWithChar(char *line, char *previous) {
  size_t k = sharedPrefix(line, previous);
  std::strcpy(previous, line);
  if (k > kMaxByteShared) k = kMaxByteShared;
  // With k = 0 the rest moves up one place: the line grows by its count byte.
  std::memmove(line + 1, line + k, std::strlen(line + k) + 1);
  line[0] = static_cast<char>(static_cast<unsigned char>(k + kByteBias));
  return line;
}

char *undoReplaceSameLeadingCharsWithChar(char *line, char *previous) {
  unsigned count = static_cast<unsigned char>(line[0]);
  size_t k = count >= kByteBias ? count - kByteBias : 0;
  // An empty line has no count byte and nothing after it.
  const char *tail = count ? line + 1 : line;
  rebuild(line, previous, k, tail);
  return line;
}

char *compressSpaces(char *text) {
  char *p = text;
  while ((p = std::strstr(p, "     ")) != nullptr) {
    size_t run = kMinBlankRun;
    while (p[run] == ' ') run++;
    char code[32];
    int n = std::snprintf(code, sizeof code, "\t%zu", run);
    char after = p[run];
    if (isDigit(after) || after == '\t') code[n++] = '\t';
    // n <= run: five blanks give at most three characters, and the code
    // grows far more slowly than the run.
    std::memmove(p + n, p + run, std::strlen(p + run) + 1);
    std::memcpy(p, code, static_cast<size_t>(n));
    // The text before the code holds no run of five blanks any more, so the
    // search goes on after it.
    p += n;
  }
  return text;
}

char *uncompressSpaces(char *target, const char *source) {
  char *out = target;
  const char *p = source;
  while (*p) {
    if (*p != '\t') {
      *out++ = *p++;
      continue;
    }
    p++;
    size_t count = 0;
    for (int digits = 0; digits < kMaxRunDigits && isDigit(*p); ++digits, ++p)
      count = count * 10 + static_cast<size_t>(*p - '0');
    if (*p == '\t') p++;
    std::memset(out, ' ', count);
    out += count;
  }
  *out = '\0';
  return target;
}

}  // extern "C"
