// A real web server for tests of the CGI builds: lighttpd, or Apache
// (Debian's apache2) under the event MPM with mod_cgid or under the prefork
// MPM with mod_cgi, started on 127.0.0.1 on a free port with the given
// programs as CGI programs, stopped when the object goes.  Requests go
// through curl.
#ifndef TVX_TEST_WEB_SERVER_H
#define TVX_TEST_WEB_SERVER_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "temp_dir.h"

class WebServer {
 public:
  // apache: the event MPM and mod_cgid, Debian's default; apachePrefork:
  // the prefork MPM and mod_cgi, which logs each read of a program's
  // standard error as an entry of the error log.
  enum class Kind { lighttpd, apache, apachePrefork };

  // programs: paths of CGI executables, served under their file names;
  // env: "NAME=value" pairs added to every CGI program's environment.
  //
  // lighttpd serves the programs from its document root, running them where
  // they lie.  Apache serves copies of them from a folder outside its
  // document root, at /tarvix/, configured as README.md tells a user; run as
  // root, its children run as www-data, so whatever a program reads (the
  // data folder in env among it) must be readable by that user.
  //
  // oneCpu: the server, and the programs it starts, run on one CPU (the
  // first this process may run on), where a program's write wakes the
  // server while the program is still running: a line written in pieces
  // is then often read unfinished.
  WebServer(const std::vector<std::string> &programs, const std::vector<std::string> &env,
            Kind kind = Kind::lighttpd, bool oneCpu = false);
  ~WebServer();
  WebServer(const WebServer &) = delete;
  WebServer &operator=(const WebServer &) = delete;

  // Whether the server (with the MPM and CGI module of kind) and curl are
  // installed at all.
  static bool available(Kind kind = Kind::lighttpd);
  static const char *name(Kind kind);
  bool running() const { return pid_ > 0 && ready_; }
  // The body of GET path (e.g. "/parvel.wdl?postcode=AB10%201AA", the path
  // naming a program by its file name); status receives the HTTP status
  // code, curlExit curl's exit status (0: the whole reply arrived).
  std::string get(const std::string &pathAndQuery, int *status = nullptr,
                  int *curlExit = nullptr) const;
  // The body of a POST of `body` (any length) to path.
  std::string post(const std::string &path, const std::string &body, int *status = nullptr,
                   int *curlExit = nullptr) const;
  std::string errorLog() const;

 private:
  bool configureLighttpd(const std::vector<std::string> &programs,
                         const std::vector<std::string> &env);
  bool configureApache(const std::vector<std::string> &programs,
                       const std::vector<std::string> &env, Kind kind);
  std::string url(const std::string &path) const;
  std::string curl(const std::vector<std::string> &args, const std::string &input, int *status,
                   int *curlExit) const;
  TempDir dir_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
  std::vector<std::string> command_;  // the server in the foreground
  std::string programsPath_;          // the URL path the programs are served under
};

#endif
