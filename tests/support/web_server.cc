#include "web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include "run_program.h"

namespace {

const char *kLighttpd = "/usr/sbin/lighttpd";
const char *kApache = "/usr/sbin/apache2";
const char *kApacheModules = "/usr/lib/apache2/modules";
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

std::string fileName(const std::string &path) { return path.substr(path.find_last_of('/') + 1); }

// "exec" and the emulator's words, each quoted for the shell, for a script
// that runs a program of a cross build; "" for a native build.
std::string emulatorExec() {
  const std::vector<std::string> emulator = emulatorWords();
  if (emulator.empty()) return "";
  std::string line = "exec";
  for (const std::string &w : emulator) line += " '" + w + "'";
  return line;
}

// The modules Apache of kind loads: its MPM and CGI module first.
std::vector<const char *> apacheModules(WebServer::Kind kind) {
  std::vector<const char *> modules;
  if (kind == WebServer::Kind::apachePrefork)
    modules = {"mpm_prefork", "cgi"};
  else
    modules = {"mpm_event", "cgid"};
  for (const char *module : {"authz_core", "alias", "mime", "env"}) modules.push_back(module);
  return modules;
}

}  // namespace

bool WebServer::available(Kind kind) {
  if (access(kCurl, X_OK) != 0) return false;
  if (kind == Kind::lighttpd) return access(kLighttpd, X_OK) == 0;
  if (access(kApache, X_OK) != 0) return false;
  for (const char *module : apacheModules(kind))
    if (access((std::string(kApacheModules) + "/mod_" + module + ".so").c_str(), R_OK) != 0)
      return false;
  return true;
}

const char *WebServer::name(Kind kind) {
  switch (kind) {
    case Kind::lighttpd:
      return "lighttpd";
    case Kind::apache:
      return "apache";
    case Kind::apachePrefork:
      return "apache_prefork";
  }
  return "";
}

WebServer::WebServer(const std::vector<std::string> &programs, const std::vector<std::string> &env,
                     Kind kind, bool oneCpu) {
  if (!available(kind)) return;
  port_ = freePort();
  const bool configured = kind == Kind::lighttpd ? configureLighttpd(programs, env)
                                                 : configureApache(programs, env, kind);
  if (!configured || port_ == 0) return;
  std::vector<char *> argv;
  for (std::string &w : command_) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // A group of its own, so that whatever the server starts goes with it.
    setpgid(0, 0);
    cpu_set_t cpus;
    if (oneCpu && sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
      for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
        if (CPU_ISSET(cpu, &cpus)) {
          CPU_ZERO(&cpus);
          CPU_SET(cpu, &cpus);
          sched_setaffinity(0, sizeof cpus, &cpus);
          break;
        }
    }
    std::freopen(dir_.file("server.out").c_str(), "w", stdout);
    std::freopen(dir_.file("server.err").c_str(), "w", stderr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Wait (bounded) for the server to accept connections.
  for (int i = 0; i < 200 && pid_ > 0; i++) {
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

bool WebServer::configureLighttpd(const std::vector<std::string> &programs,
                                  const std::vector<std::string> &env) {
  std::string www = dir_.file("www");
  mkdir(www.c_str(), 0755);
  for (const std::string &p : programs)
    if (symlink(p.c_str(), (www + "/" + fileName(p)).c_str()) != 0) return false;
  // The CGI programs of a cross build run through its emulator: the server
  // starts each as an argument of a script that hands it on.
  std::string handler;
  const std::string exec = emulatorExec();
  if (!exec.empty()) {
    dir_.write("emulator.sh", "#!/bin/sh\n" + exec + " \"$@\"\n");
    handler = dir_.file("emulator.sh");
    if (chmod(handler.c_str(), 0755) != 0) return false;
  }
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
  command_ = {kLighttpd, "-D", "-f", dir_.file("lighttpd.conf")};
  return true;
}

// Apache as a user sets it up from README.md: mod_cgid (what Debian's
// `a2enmod cgi` picks under the event MPM) or, under the prefork MPM,
// mod_cgi, and for the programs' folder
// `Options +ExecCGI`, `AddHandler cgi-script .wdl` and `SetEnv
// TARVIX_DATADIR ...`; the folder lies outside the document root, so it
// is mapped in with Alias and let through with `Require all granted`, the
// rest of the file system being denied as in Debian's own configuration.
bool WebServer::configureApache(const std::vector<std::string> &programs,
                                const std::vector<std::string> &env, Kind kind) {
  // Apache's children (and the programs they start) must reach everything
  // here, also when they run as another user than the test.
  if (chmod(dir_.path().c_str(), 0755) != 0) return false;
  const std::string www = dir_.file("www"), cgi = dir_.file("tarvix"),
                    copies = dir_.file("programs");
  for (const std::string &folder : {www, cgi, copies})
    if (mkdir(folder.c_str(), 0755) != 0) return false;
  const std::string exec = emulatorExec();
  for (const std::string &p : programs) {
    // A copy, not the build tree's file: the build tree may be out of the
    // server user's reach (a home folder of mode 0700).
    const std::string copy = (exec.empty() ? cgi : copies) + "/" + fileName(p);
    std::error_code ec;
    std::filesystem::copy_file(p, copy, ec);
    if (ec || chmod(copy.c_str(), 0755) != 0) return false;
    if (!exec.empty()) {
      // A cross build: the served program is a script that runs the copy
      // through the emulator.
      const std::string script = cgi + "/" + fileName(p);
      dir_.write("tarvix/" + fileName(p), "#!/bin/sh\n" + exec + " '" + copy + "' \"$@\"\n");
      if (chmod(script.c_str(), 0755) != 0) return false;
    }
  }
  std::ostringstream conf;
  conf << "ServerRoot " << quoted(dir_.path()) << "\n"
       << "Listen 127.0.0.1:" << port_ << "\n"
       << "ServerName 127.0.0.1\n"
       << "PidFile " << quoted(dir_.file("apache2.pid")) << "\n"
       << "DefaultRuntimeDir " << quoted(dir_.path()) << "\n"
       << "ErrorLog " << quoted(dir_.file("error.log")) << "\n";
  for (const char *module : apacheModules(kind))
    conf << "LoadModule " << module << "_module " << kApacheModules << "/mod_" << module
         << ".so\n";
  // Started as root, Apache runs its children as another user.
  if (geteuid() == 0) {
    const passwd *user = getpwnam("www-data");
    if (!user) user = getpwnam("nobody");
    if (!user) return false;
    conf << "User #" << user->pw_uid << "\nGroup #" << user->pw_gid << "\n";
  }
  // mod_cgid's daemon listens on a socket of its own.
  if (kind == Kind::apache) conf << "ScriptSock " << quoted(dir_.file("cgisock")) << "\n";
  conf << "TypesConfig /dev/null\n"
       << "DocumentRoot " << quoted(www) << "\n"
       << "<Directory />\n    AllowOverride None\n    Require all denied\n</Directory>\n"
       << "Alias /tarvix/ " << quoted(cgi + "/") << "\n"
       << "<Directory " << quoted(cgi) << ">\n"
       << "    Options +ExecCGI\n"
       << "    AddHandler cgi-script .wdl\n"
       << "    Require all granted\n"
       << "</Directory>\n";
  for (const std::string &e : env) {
    size_t eq = e.find('=');
    conf << "SetEnv " << e.substr(0, eq) << " " << quoted(e.substr(eq + 1)) << "\n";
  }
  dir_.write("apache2.conf", conf.str());
  command_ = {kApache, "-d", dir_.path(), "-f", dir_.file("apache2.conf"), "-DFOREGROUND"};
  programsPath_ = "/tarvix";
  return true;
}

WebServer::~WebServer() {
  if (pid_ <= 0) return;
  // The server stops its own children (Apache's workers and its CGI
  // daemon) when it is told to stop; whatever is left of its group after a
  // bounded wait is killed.
  kill(pid_, SIGTERM);
  int status;
  for (int i = 0; i < 500; i++) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(-pid_, SIGKILL);
  waitpid(pid_, &status, 0);
}

std::string WebServer::url(const std::string &path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + programsPath_ + path;
}

std::string WebServer::curl(const std::vector<std::string> &args, const std::string &input,
                            int *status, int *curlExit) const {
  std::vector<std::string> all = {"-s", "--max-time", "60", "-w", "\n%{http_code}"};
  all.insert(all.end(), args.begin(), args.end());
  ProgramResult r = runProgram(kCurl, all, {"PATH=/usr/bin:/bin"}, input);
  std::string body = r.out;
  size_t nl = body.find_last_of('\n');
  int code = 0;
  if (nl != std::string::npos) {
    code = std::atoi(body.c_str() + nl + 1);
    body.erase(nl);
  }
  if (status) *status = code;
  if (curlExit) *curlExit = r.status;
  return body;
}

std::string WebServer::get(const std::string &pathAndQuery, int *status, int *curlExit) const {
  return curl({url(pathAndQuery)}, "", status, curlExit);
}

std::string WebServer::post(const std::string &path, const std::string &body, int *status,
                            int *curlExit) const {
  // The body goes through curl's standard input: a command-line argument
  // could not hold a long one.
  return curl({"--data-binary", "@-", url(path)}, body, status, curlExit);
}

// The server's error log and what it wrote on standard error before it
// had one.
std::string WebServer::errorLog() const {
  return readFile(dir_.file("error.log")) + readFile(dir_.file("server.err"));
}
