// Request input: turns a CGI request into the argument array that every
// request driver reads, and splits and URL-decodes one argument at a time.
//
// Argument array: a heap array of count + 1 text pointers, each entry a heap
// text of its own ("name=value" or "-option", still URL-encoded), a null
// entry after the last.  ParseCgiRequest builds it; the caller gives it back
// with FreeArgArray.
//
// Neither the argument array nor the options, names and values that
// CheckOption and CheckParam give out ever hold a line feed or a carriage
// return: the request drivers echo them to standard error, and a request
// must not be able to add lines to the server's log.
#ifndef TVX_REQUEST_INPUT_H
#define TVX_REQUEST_INPUT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The longest POST body read.  A request whose CONTENT_LENGTH is larger is
// refused whole: run on a cut body it would answer a different question.
enum { CGI_MAX_BODY = 65536 };

// Splits the request (GET: QUERY_STRING; POST: CONTENT_LENGTH bytes of
// standard input, up to and including the first line feed) at every "&"
// into the argument array.  *count is 0 first and stays 0 on every failure,
// with *array not set.
//
// A POST takes in its whole body, CONTENT_LENGTH bytes or up to the end of
// standard input, whatever part of it is used: a web server that streams the
// body into the program would otherwise meet a closed pipe and cut the
// answer off.  Nothing beyond CONTENT_LENGTH bytes is read.  Two POSTs are
// refused (a failure, with one line on standard error): a CONTENT_LENGTH
// over CGI_MAX_BODY, and a body that ends before CONTENT_LENGTH bytes have
// arrived (the client went away mid-request).
void ParseCgiRequest(int *count, char ***array, const char *method);
// 1 when the last ParseCgiRequest refused its request (the program answers
// with its error document instead of running it), else 0.
int CgiRequestRefused(void);
// Frees the non-null entries among the first count, then the array; the
// caller's pointer is set to null.
void FreeArgArray(char ***array, int count);
// "-name": option = name cut to max characters, lower-cased, URL-decoded;
// returns 1.  Any other argument: 0, option untouched.
int CheckOption(char *option, const char *argument, int max);
// "name=value": name = text before the first "=" cut to maxName and
// lower-cased (not decoded); value = text after it cut to maxValue, then
// URL-decoded; returns 1.  Without "=": 0, nothing written.
int CheckParam(char *name, char *value, const char *argument, int maxName, int maxValue);
// HTMLDecode(text, text).
void DecodeURLChars(char *text);
// URL-decodes source into target (may be the same buffer): "%hh" gives the
// byte (none for 0), "+" a blank; line feeds, carriage returns and the bytes
// 0x10 and 0x13 are dropped.  A source that is empty or longer than 1024
// characters leaves target unwritten.
void HTMLDecode(char *target, const char *source);
// target = the hexadecimal digits of source, upper-cased.
void OnlyHex(char *target, const char *source);
// The value of the hexadecimal number at the start of text (0 when none);
// digits beyond 32 bits shift the high ones out.
uint32_t HexStringToValue(const char *text);

#ifdef __cplusplus
}
#endif

#endif
