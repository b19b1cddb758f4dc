#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "data_directory.h"
#include "no_data_folder.h"
#include "process_io.h"
#include "run_program.h"
#include "sample_copy.h"
#include "tarvix.h"
#include "temp_dir.h"

namespace {

// A marker name no real installation has, so that only the test's own
// folders can hold it.
const char *kMarker = "tvx-test-marker.kvo";
const char *kVariable = "TVX_TEST_DATADIR";
const char *kNoProduct = "tvx-no-such-product";

bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// A test folder:  root/data/<marker>, root/empty/inner/, root/work/ (the
// working directory, so "../data/" is root/data/), root/with/<marker>.
struct Layout {
  TempDir root;
  Layout() {
    mkdir(root.file("data").c_str(), 0755);
    mkdir(root.file("empty").c_str(), 0755);
    mkdir(root.file("empty/inner").c_str(), 0755);
    mkdir(root.file("work").c_str(), 0755);
    mkdir(root.file("with").c_str(), 0755);
    root.write("data/" + std::string(kMarker), "x");
    root.write("with/" + std::string(kMarker), "x");
  }
};

std::string search(const char *variableValue, const char *product, int max, int *result,
                   const std::string &cwd) {
  ScopedEnv env(kVariable, variableValue);
  ScopedCwd here(cwd);
  char dir[4096];
  std::memset(dir, '#', sizeof dir);
  *result = GetDataDir(dir, max, kVariable, product, kMarker);
  EXPECT_EQ(dir[max + 1 > 4095 ? 4095 : max + 1], '#') << "wrote past max + 1";
  return dir;
}

TEST(DataDirectory, VariableAndRelativeFallback) {
  Layout l;
  const std::string with = l.root.file("with"), empty = l.root.file("empty");
  const std::string work = l.root.file("work");
  struct Row {
    const char *name;
    std::string value;  // "<unset>" for none
    int max;
    int result;
    std::string dir;
  } rows[] = {
      {"value without slash", with, 2048, 1, with + "/"},
      {"value with slash", with + "/", 2048, 1, with + "/"},
      {"value without the marker", empty, 2048, 1, "../data/"},
      {"empty value counts as unset", "", 2048, 1, "../data/"},
      {"unset", "<unset>", 2048, 1, "../data/"},
      // Too long for the buffer: passed over, never cut to another path.
      {"value longer than max", with, static_cast<int>(with.size()), 1, "../data/"},
      {"value that just fits", with, static_cast<int>(with.size()) + 1, 1, with + "/"},
      {"max too small for anything", with, 5, 0, ""},
  };
  for (const Row &r : rows) {
    int result = -1;
    std::string dir = search(r.value == "<unset>" ? nullptr : r.value.c_str(), kNoProduct,
                             r.max, &result, work);
    EXPECT_EQ(result, r.result) << r.name;
    EXPECT_EQ(dir, r.dir) << r.name;
    EXPECT_LE(dir.size(), static_cast<size_t>(r.max)) << r.name;
  }
  // Nothing anywhere (root/empty/data does not exist): empty and 0.
  int result = -1;
  EXPECT_EQ(search(empty.c_str(), kNoProduct, 2048, &result, empty + "/inner"), "");
  EXPECT_EQ(result, 0);
}

// The standard places "/opt/<product>/data/", "/usr/local/<product>/data/"
// and "/usr/<product>/data/", reached through product names that climb
// back out to the test folder.  Each row needs the folders named in its
// path to exist (or not) as on a Debian machine; otherwise the test skips.
TEST(DataDirectory, StandardPlacesInOrder) {
  Layout l;
  const std::string rel = l.root.path().substr(1);  // without its leading '/'
  const std::string product = rel + "/product";
  mkdir(l.root.file("product").c_str(), 0755);
  mkdir(l.root.file("product/data").c_str(), 0755);
  l.root.write("product/data/" + std::string(kMarker), "x");
  const std::string hit = "/data/" + std::string(kMarker);

  struct Row {
    const char *name;
    std::string product;
    std::string expected;
  } rows[] = {
      {"/opt/ first", "../" + product, "/opt/../" + product + "/data/"},
      {"/usr/local/ second", "share/../../../" + product,
       "/usr/local/share/../../../" + product + "/data/"},
      {"/usr/ third", "lib/../../" + product, "/usr/lib/../../" + product + "/data/"},
  };
  const std::string places[] = {"/opt/", "/usr/local/", "/usr/"};
  for (const Row &r : rows) {
    // Preconditions: the expected place resolves to the test folder and
    // the places before it do not.
    bool before = true;
    for (const std::string &place : places) {
      bool found = exists(place + r.product + hit);
      if (place + r.product + "/data/" == r.expected) {
        if (!found || !before) GTEST_SKIP() << "folder layout does not allow: " << r.name;
        break;
      }
      if (found) before = false;
    }
    int result = -1;
    std::string dir = search(nullptr, r.product.c_str(), 2048, &result, l.root.path());
    EXPECT_EQ(result, 1) << r.name;
    EXPECT_EQ(dir, r.expected) << r.name;
  }
  // The variable comes before every standard place.
  int result = -1;
  std::string with = l.root.file("with") + "/";
  EXPECT_EQ(search(with.c_str(), ("../" + product).c_str(), 2048, &result, l.root.path()), with);
}

TEST(DataDirectory, FileExists) {
  Layout l;
  const std::string data = l.root.file("data") + "/";
  struct Row {
    const char *name;
    const char *directory, *file;
    int result;
  } rows[] = {
      {"present", data.c_str(), kMarker, 1},
      {"absent", data.c_str(), "nothing.kvo", 0},
      {"null directory", nullptr, kMarker, 0},
      {"null file", data.c_str(), nullptr, 0},
  };
  for (const Row &r : rows) EXPECT_EQ(FileExists(r.directory, r.file), r.result) << r.name;
}

TEST(DataDirectory, TarvixDataDirUsesItsVariableAndMarker) {
  TempDir dir;
  dir.write("tarvix.kvo", "x");
  ScopedEnv env("TARVIX_DATADIR", dir.path().c_str());
  const std::string saved = TVXDir;
  GetTarvixDataDir(TVXDir, TVXDIR_MAX);
  EXPECT_EQ(std::string(TVXDir), dir.path() + "/");
  std::strcpy(TVXDir, saved.c_str());
}

// --- Through the programs: a tarvix.kvo that cannot be read ---------------
//
// Permissions hold only for a user other than root: run as root, the test
// runs the programs as the user nobody (uid and gid 65534).
TEST(DataDirectoryInPrograms, UnreadableMainFileIsNamed) {
  if (!installedDataFolder().empty())
    GTEST_SKIP() << "a dataset is installed in " << installedDataFolder();
  // The programs run in root/work, so "../data/" does not exist; every
  // folder and file but tarvix.kvo is open to the user.
  TempDir root;
  const std::string data = root.file("dataset"), work = root.file("work");
  ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
  for (const std::string &folder : {data, work}) {
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0) << folder;
  }
  std::string why;
  ASSERT_GT(copySampleDataset(data, &why), 0u) << why;
  ASSERT_EQ(why, "");
  const RunAs nobody{65534, 65534};
  const RunAs *user = geteuid() == 0 ? &nobody : nullptr;

  const struct {
    const char *program;
    std::vector<std::string> args;  // command-line builds
    std::string query;              // the CGI build's QUERY_STRING
    std::string error;              // the answer without a dataset
  } requests[] = {
      {"parvel", {"postcode=CF10 1AY"}, "", "Error Opening Files"},
      {"quillet", {"postcode=CF10 1AY", "property=20"}, "", "Error Opening Files"},
      {"quillet", {"postkey=CF10 1AY1004"}, "", "Invalid PostKey"},
      {"skivvet", {"fastfind=20 HIGH STREET, CARDIFF"}, "", "Error Opening Files"},
      {"dremmer.wdl", {}, "street=HIGH+STREET&town=CARDIFF", "Error Opening Files"},
  };
  auto run = [&](const auto &r) {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TARVIX_DATADIR=" + data};
    if (!r.query.empty()) {
      env.push_back("REQUEST_METHOD=GET");
      env.push_back("QUERY_STRING=" + r.query);
    }
    return runProgram(programPath(r.program), r.args, env, "", work, user);
  };
  // While tarvix.kvo can be read, the user reaches the programs and the
  // dataset, and every request is answered from it.
  for (const auto &r : requests) {
    const ProgramResult res = run(r);
    if (user && res.startError.compare(0, 10, "change to ") == 0)
      GTEST_SKIP() << "cannot run the programs as another user: " << res.startError;
    ASSERT_EQ(res.startError, "") << r.program;
    EXPECT_EQ(res.out.find("Error"), std::string::npos) << r.program << "\n" << res.out;
    EXPECT_EQ(res.err, "") << r.program;
  }

  const std::string marker = data + "/tarvix.kvo";
  ASSERT_EQ(chmod(marker.c_str(), 0), 0);
  if (!user && access(marker.c_str(), R_OK) == 0)
    GTEST_SKIP() << marker << " stays readable for this user";
  for (const auto &r : requests) {
    const ProgramResult res = run(r);
    const std::string context = std::string(r.program) + " " + r.query +
                                (r.args.empty() ? "" : r.args[0]);
    ASSERT_EQ(res.startError, "") << context;
    EXPECT_EQ(res.status, 0) << context;
    EXPECT_NE(res.out.find(r.error), std::string::npos) << context << "\n" << res.out;
    EXPECT_EQ(res.err, noDataFolderLine(r.program, data + "/", marker)) << context;
  }
}

}  // namespace
