#include "web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "run_program.h"

namespace {

const char *kLighttpd = "/usr/sbin/lighttpd";
const char *kCurl = "/usr/bin/curl";

int freePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

bool accepts(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

std::string quoted(const std::string &s) { return "\"" + s + "\""; }

}  // namespace

bool WebServer::available() { return access(kLighttpd, X_OK) == 0 && access(kCurl, X_OK) == 0; }

WebServer::WebServer(const std::vector<std::string> &programs, const std::vector<std::string> &env) {
  if (!available()) return;
  std::string www = dir_.file("www");
  mkdir(www.c_str(), 0755);
  for (const std::string &p : programs) {
    std::string name = p.substr(p.find_last_of('/') + 1);
    if (symlink(p.c_str(), (www + "/" + name).c_str()) != 0) return;
  }
  // The CGI programs of a cross build run through its emulator: the server
  // starts each as an argument of a script that hands it on.
  std::string handler;
  const std::vector<std::string> emulator = emulatorWords();
  if (!emulator.empty()) {
    std::string script = "#!/bin/sh\nexec";
    for (const std::string &w : emulator) script += " '" + w + "'";
    dir_.write("emulator.sh", script + " \"$@\"\n");
    handler = dir_.file("emulator.sh");
    if (chmod(handler.c_str(), 0755) != 0) return;
  }
  port_ = freePort();
  std::ostringstream conf;
  conf << "server.document-root = " << quoted(www) << "\n"
       << "server.bind = \"127.0.0.1\"\n"
       << "server.port = " << port_ << "\n"
       << "server.modules = (\"mod_cgi\", \"mod_setenv\")\n"
       << "server.errorlog = " << quoted(dir_.file("error.log")) << "\n"
       << "cgi.assign = (\".wdl\" => " << quoted(handler) << ")\n";
  conf << "setenv.add-environment = (";
  for (size_t i = 0; i < env.size(); i++) {
    size_t eq = env[i].find('=');
    conf << (i ? ", " : "") << quoted(env[i].substr(0, eq)) << " => "
         << quoted(env[i].substr(eq + 1));
  }
  conf << ")\n";
  dir_.write("lighttpd.conf", conf.str());
  std::string confPath = dir_.file("lighttpd.conf");
  pid_ = fork();
  if (pid_ == 0) {
    std::freopen(dir_.file("server.out").c_str(), "w", stdout);
    std::freopen(dir_.file("server.err").c_str(), "w", stderr);
    execl(kLighttpd, kLighttpd, "-D", "-f", confPath.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  // Wait (bounded) for the server to accept connections.
  for (int i = 0; i < 100 && pid_ > 0; i++) {
    if (accepts(port_)) {
      ready_ = true;
      break;
    }
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

WebServer::~WebServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status;
    for (int i = 0; i < 100; i++) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
}

std::string WebServer::curl(const std::vector<std::string> &args, int *status) const {
  std::vector<std::string> all = {"-s", "--max-time", "20", "-w", "\n%{http_code}"};
  all.insert(all.end(), args.begin(), args.end());
  ProgramResult r = runProgram(kCurl, all, {"PATH=/usr/bin:/bin"});
  std::string body = r.out;
  size_t nl = body.find_last_of('\n');
  int code = 0;
  if (nl != std::string::npos) {
    code = std::atoi(body.c_str() + nl + 1);
    body.erase(nl);
  }
  if (status) *status = code;
  return body;
}

std::string WebServer::get(const std::string &pathAndQuery, int *status) const {
  return curl({"http://127.0.0.1:" + std::to_string(port_) + pathAndQuery}, status);
}

std::string WebServer::post(const std::string &path, const std::string &body, int *status) const {
  return curl({"--data-binary", body, "http://127.0.0.1:" + std::to_string(port_) + path}, status);
}

std::string WebServer::errorLog() const {
  std::ifstream f(dir_.file("error.log"));
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
