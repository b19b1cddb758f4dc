// `cmake --install` of this build, staged under DESTDIR in a temporary
// folder with the prefix /usr: exactly the programs, the CGI builds, the
// external-procedure library and its header land in their folders, and the
// installed copies work from there.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

const char kReadelf[] = "/usr/bin/readelf";
const std::string kSample = std::string(TVX_BINARY_DIR) + "/data/sample/";

// A file installed into one of the configured folders (relative to the
// prefix /usr, or absolute), as a path relative to DESTDIR.
std::string installed(const std::string &folder, const std::string &name) {
  return (folder.compare(0, 1, "/") == 0 ? folder.substr(1) : "usr/" + folder) + "/" + name;
}

// Every file (anything but a folder) under root, relative to it, sorted.
std::vector<std::string> filesUnder(const std::string &root) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (!it->is_directory()) files.push_back(fs::relative(it->path(), root).generic_string());
  std::sort(files.begin(), files.end());
  return files;
}

// `cmake --install` writes the list of what it installed into the build
// folder (install_manifest.txt), where the list of a real install may be
// kept for removing it later: the file is put back as it was.
class KeptFile {
 public:
  explicit KeptFile(std::string path)
      : path_(std::move(path)), existed_(fs::exists(path_)), bytes_(readFile(path_)) {}
  ~KeptFile() {
    std::error_code ec;
    if (!existed_) {
      fs::remove(path_, ec);
      return;
    }
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << bytes_;
  }
  KeptFile(const KeptFile &) = delete;
  KeptFile &operator=(const KeptFile &) = delete;

 private:
  std::string path_;
  bool existed_;
  std::string bytes_;
};

// One test: ctest runs the tests in parallel processes, and each install
// rewrites the build folder's install_manifest.txt.
TEST(Install, StagedUnderDestdir) {
  TempDir stage;
  const std::string bin = TVX_INSTALL_BINDIR, cgi = TVX_INSTALL_CGIDIR;
  {
    KeptFile manifest(std::string(TVX_BINARY_DIR) + "/install_manifest.txt");
    const ProgramResult r = runProgram(TVX_CMAKE_COMMAND, {"--install", TVX_BINARY_DIR, "--prefix", "/usr"},
                                       {"PATH=/usr/bin:/bin", "DESTDIR=" + stage.path()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }

  // Exactly these files: no tests, benchmarks, generators or static libraries.
  const std::vector<std::string> programs = {
      installed(bin, "parvel"),       installed(bin, "quillet"),      installed(bin, "dremmer"),
      installed(bin, "skivvet"),      installed(bin, "tvxbuild"),     installed(cgi, "parvel.wdl"),
      installed(cgi, "quillet.wdl"),  installed(cgi, "dremmer.wdl"),  installed(cgi, "skivvet.wdl")};
  const std::string library = installed(TVX_INSTALL_LIBDIR, TVX_ORACLE_FILE_NAME);
  const std::string header = installed(TVX_INSTALL_INCLUDEDIR, "tvxoracle.h");
  std::vector<std::string> expected = programs;
  expected.push_back(library);
  expected.push_back(header);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(filesUnder(stage.path()), expected);

  for (const std::string &p : programs) {
    const fs::perms perms = fs::status(stage.file(p)).permissions();
    const fs::perms anyone = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    EXPECT_EQ(perms & anyone, anyone) << p;
  }
  EXPECT_EQ(readFile(stage.file(header)), readFile(TVX_SOURCE_DIR "/oracle/tvxoracle.h"));
  // The library loads from its installed folder with everything it needs
  // and exports its procedures (left loaded, as the library's own tests do).
  void *handle = dlopen(stage.file(library).c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  EXPECT_NE(dlsym(handle, "initOracle"), nullptr);

  // No search path for shared libraries leads back into the build tree.
  ASSERT_EQ(access(kReadelf, X_OK), 0) << kReadelf << " (binutils) reads the installed files";
  std::vector<std::string> objects = programs;
  objects.push_back(library);
  for (const std::string &o : objects) {
    const ProgramResult r = runProgram(kReadelf, {"-d", stage.file(o)}, {"PATH=/usr/bin:/bin"});
    ASSERT_EQ(r.status, 0) << o << "\n" << r.err;
    EXPECT_NE(r.out.find("(NEEDED)"), std::string::npos) << o << "\n" << r.out;
    EXPECT_EQ(r.out.find(TVX_BINARY_DIR), std::string::npos) << o << "\n" << r.out;
  }

  // The installed command-line and CGI builds of parvel answer from the
  // sample dataset as the build tree's do.
  const struct {
    std::string installedPath, built;
    std::vector<std::string> args, env;
    std::string address;  // one of the answer's addresses
  } runs[] = {
      {installed(bin, "parvel"), "parvel", {"postcode=CF10 1AY"}, {},
       "Address=CF10 1AY   \tHargreaves & Daughters, 17 High Street, Cardiff\n"},
      {installed(cgi, "parvel.wdl"), "parvel.wdl", {},
       {"REQUEST_METHOD=GET", "QUERY_STRING=postcode=CF10+1AY"},
       "<Address>CF10 1AY   \tHargreaves &amp; Daughters, 17 High Street, Cardiff</Address>"},
  };
  for (const auto &run : runs) {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TARVIX_DATADIR=" + kSample};
    env.insert(env.end(), run.env.begin(), run.env.end());
    const ProgramResult got = runTargetProgram(stage.file(run.installedPath), run.args, env);
    const ProgramResult want = runProgram(programPath(run.built), run.args, env);
    EXPECT_EQ(got.status, 0) << run.installedPath << "\n" << got.err;
    EXPECT_EQ(got.err, "") << run.installedPath;
    EXPECT_NE(got.out.find(run.address), std::string::npos) << run.installedPath << "\n" << got.out;
    EXPECT_EQ(got.out, want.out) << run.installedPath;
  }
}

}  // namespace
