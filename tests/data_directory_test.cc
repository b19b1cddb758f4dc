#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "data_directory.h"
#include "process_io.h"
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

}  // namespace
