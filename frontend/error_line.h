// One line on standard error, written whole.
//
// Standard error is unbuffered: a line put together from several fputs or
// fputc calls leaves the process as several writes, and a web server that
// logs each read of a CGI program's standard error (Apache's mod_cgi) then
// splits it over several log entries.  Every line the programs write on
// standard error goes out through WriteErrorLine, in one write.
#ifndef TVX_ERROR_LINE_H
#define TVX_ERROR_LINE_H

#ifdef __cplusplus
#include <string>

namespace tvx {

// Writes text on standard error in one write(2) (more only when the system
// takes part of it, or is interrupted), followed by a line feed when it
// does not end in one.
void writeErrorLine(const std::string &text);

}  // namespace tvx
#endif

#endif
