// A real web server (lighttpd) for tests of the CGI builds: started on
// 127.0.0.1 on a free port with the given programs as CGI programs, stopped
// when the object goes.  Requests go through curl.
#ifndef TVX_TEST_WEB_SERVER_H
#define TVX_TEST_WEB_SERVER_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "temp_dir.h"

class WebServer {
 public:
  // programs: paths of CGI executables, served under their file names;
  // env: "NAME=value" pairs added to every CGI program's environment.
  WebServer(const std::vector<std::string> &programs, const std::vector<std::string> &env);
  ~WebServer();
  WebServer(const WebServer &) = delete;
  WebServer &operator=(const WebServer &) = delete;

  // Whether lighttpd and curl are installed at all.
  static bool available();
  bool running() const { return pid_ > 0 && ready_; }
  // The body of GET path (e.g. "/parvel.wdl?postcode=AB10%201AA"); status
  // receives the HTTP status code.
  std::string get(const std::string &pathAndQuery, int *status = nullptr) const;
  // The body of a POST of `body` to path.
  std::string post(const std::string &path, const std::string &body, int *status = nullptr) const;
  std::string errorLog() const;

 private:
  std::string curl(const std::vector<std::string> &args, int *status) const;
  TempDir dir_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
};

#endif
