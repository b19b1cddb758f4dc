// Request input: CGI request splitting and per-argument URL decoding.
#include "request_input.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "error_line.h"
#include "string_helpers.h"

namespace {

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

void dropLineBreaks(char *text) {
  if (!text) return;
  size_t out = 0;
  for (size_t i = 0; text[i]; i++)
    if (!isLineBreak(text[i])) text[out++] = text[i];
  text[out] = '\0';
}

int hexDigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Whether the last ParseCgiRequest refused its request (CgiRequestRefused).
bool requestRefused = false;

// CONTENT_LENGTH read as a decimal number the way atoi reads it; a negative
// or unreadable value gives 0, and a value too large for 64 bits stays at
// the largest one instead of overflowing.
uint64_t bodyLength(const char *text) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (std::isspace(*p)) p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  uint64_t value = 0;
  while (std::isdigit(*p)) {
    const unsigned digit = *p++ - '0';
    value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
  }
  return negative ? 0 : value;
}

// Reads at most n bytes of standard input, stopping after a line feed; the
// text ends at the last byte read (or at a NUL byte within it).  *arrived
// counts the bytes read.
std::string readBody(size_t n, uint64_t *arrived) {
  std::string body;
  body.reserve(n);
  while (body.size() < n) {
    int c = std::getc(stdin);
    if (c == EOF) break;
    body.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  *arrived = body.size();
  body.resize(std::strlen(body.c_str()));
  return body;
}

// Reads and throws away at most n bytes of standard input, in large blocks,
// stopping at its end; returns how many there were.
uint64_t discardInput(uint64_t n) {
  if (n == 0) return 0;
  std::vector<char> block(65536);
  uint64_t read = 0;
  while (read < n) {
    const size_t want = n - read < block.size() ? static_cast<size_t>(n - read) : block.size();
    const size_t got = std::fread(block.data(), 1, want, stdin);
    read += got;
    if (got < want) break;
  }
  return read;
}

void outOfMemory() { tvx::writeErrorLine("ParseCgiRequest ran out of memory"); }

}  // namespace

extern "C" {

void ParseCgiRequest(int *count, char ***array, const char *method) {
  requestRefused = false;
  if (!count) return;
  *count = 0;
  if (!array) return;

  std::string request;
  try {
    if (method && std::strcmp(method, "GET") == 0) {
      const char *query = std::getenv("QUERY_STRING");
      if (!query) {
        tvx::writeErrorLine("Query string env var is null");
        return;
      }
      request = query;
    } else if (method && std::strcmp(method, "POST") == 0) {
      const char *length = std::getenv("CONTENT_LENGTH");
      if (!length) {
        tvx::writeErrorLine("Content length env var is null");
        return;
      }
      const uint64_t n = bodyLength(length);
      if (n > CGI_MAX_BODY) {
        requestRefused = true;
        tvx::writeErrorLine("Request refused: CONTENT_LENGTH " + tvx::printableText(length) +
                            " is over the " + std::to_string(CGI_MAX_BODY) +
                            " bytes a request may hold");
        discardInput(n);
        return;
      }
      // The part used ends after a line feed; the rest of the body is taken
      // in all the same, both to empty the server's pipe and to find out
      // whether the whole body came.
      uint64_t arrived = 0;
      request = readBody(static_cast<size_t>(n), &arrived);
      arrived += discardInput(n - arrived);
      if (arrived < n) {
        requestRefused = true;
        tvx::writeErrorLine("Request refused: the body ended after " + std::to_string(arrived) +
                            " of the " + std::to_string(n) + " bytes of CONTENT_LENGTH");
        return;
      }
    } else {
      tvx::writeErrorLine("Unknown request method: " +
                          tvx::printableText(method ? method : ""));
      return;
    }
  } catch (const std::bad_alloc &) {
    outOfMemory();
    return;
  }

  // A form-encoded request carries line breaks only as %0A / %0D; raw ones
  // (the body's closing line feed among them) are no part of any argument.
  request.erase(std::remove_if(request.begin(), request.end(), isLineBreak), request.end());

  std::vector<std::pair<size_t, size_t>> pieces;  // start, length
  size_t start = 0;
  while (start <= request.size()) {
    size_t end = request.find('&', start);
    if (end == std::string::npos) end = request.size();
    if (end > start) pieces.emplace_back(start, end - start);
    start = end + 1;
  }

  char **entries = static_cast<char **>(std::calloc(pieces.size() + 1, sizeof(char *)));
  if (!entries) {
    outOfMemory();
    return;
  }
  for (size_t i = 0; i < pieces.size(); i++) {
    char *text = static_cast<char *>(std::malloc(pieces[i].second + 1));
    if (!text) {
      for (size_t j = 0; j < i; j++) std::free(entries[j]);
      std::free(entries);
      outOfMemory();
      return;
    }
    std::memcpy(text, request.data() + pieces[i].first, pieces[i].second);
    text[pieces[i].second] = '\0';
    entries[i] = text;
  }
  *array = entries;
  *count = static_cast<int>(pieces.size());
}

int CgiRequestRefused(void) { return requestRefused ? 1 : 0; }

void FreeArgArray(char ***array, int count) {
  if (!array || !*array) return;
  char **entries = *array;
  for (int i = 0; i < count; i++) {
    if (entries[i]) {
      std::free(entries[i]);
      entries[i] = nullptr;
    }
  }
  std::free(entries);
  *array = nullptr;
}

int CheckOption(char *option, const char *argument, int max) {
  if (!option || !argument || argument[0] != '-') return 0;
  SetString(option, argument + 1, max);
  LowercaseString(option);
  DecodeURLChars(option);
  dropLineBreaks(option);
  return 1;
}

int CheckParam(char *name, char *value, const char *argument, int maxName, int maxValue) {
  if (!name || !value || !argument) return 0;
  const char *equals = std::strchr(argument, '=');
  if (!equals) return 0;
  int nameLength = static_cast<int>(equals - argument);
  StringCopyTerminate(name, argument, nameLength, maxName);
  LowercaseString(name);
  dropLineBreaks(name);
  SetString(value, equals + 1, maxValue);
  DecodeURLChars(value);
  dropLineBreaks(value);
  return 1;
}

void DecodeURLChars(char *text) { HTMLDecode(text, text); }

void HTMLDecode(char *target, const char *source) {
  if (!target || !source) return;
  const size_t length = std::strlen(source);
  if (length == 0 || length > 1024) return;
  std::string decoded;
  size_t i = 0;
  while (i < length) {
    const char c = source[i];
    if (c == '%') {
      char digits[3] = {0, 0, 0};
      size_t n = 0;
      while (n < 2 && i + 1 + n < length) {
        digits[n] = source[i + 1 + n];
        n++;
      }
      OnlyHex(digits, digits);
      if (digits[0]) {
        char byte = static_cast<char>(HexStringToValue(digits));
        if (byte != '\0' && !isLineBreak(byte)) decoded.push_back(byte);
      }
      i += 1 + n;
    } else if (c == '+') {
      decoded.push_back(' ');
      i++;
    } else {
      if (c != 0x10 && c != 0x13 && !isLineBreak(c)) decoded.push_back(c);
      i++;
    }
  }
  std::memcpy(target, decoded.c_str(), decoded.size() + 1);
}

void OnlyHex(char *target, const char *source) {
  if (!target || !source) return;
  size_t out = 0;
  for (size_t i = 0; source[i]; i++) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(source[i])));
    if (hexDigitValue(static_cast<unsigned char>(c)) >= 0) target[out++] = c;
  }
  target[out] = '\0';
}

uint32_t HexStringToValue(const char *text) {
  if (!text) return 0;
  uint32_t value = 0;
  for (const char *p = text; hexDigitValue(static_cast<unsigned char>(*p)) >= 0; p++)
    value = (value << 4) | static_cast<uint32_t>(hexDigitValue(static_cast<unsigned char>(*p)));
  return value;
}

}  // extern "C"
