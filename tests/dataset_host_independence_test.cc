// A dataset does not depend on the host that writes it: the sample dataset
// of this build (written by this build's tvxbuild, through the emulator in a
// cross build) is compared byte for byte with the same source written again
// by tvxbuild, and with the sample dataset written by another build (the
// host's, for a cross build: TVX_HOST_SAMPLE_DIR).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "run_program.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Every regular file under folder, by its path relative to it, with its bytes.
std::map<std::string, std::string> folderFiles(const std::string &folder) {
  std::map<std::string, std::string> files;
  for (const auto &entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), folder).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// The same file names and, in each, the same bytes.
void expectSameFolders(const std::string &mine, const std::string &other, const std::string &what) {
  const auto a = folderFiles(mine), b = folderFiles(other);
  ASSERT_FALSE(a.empty()) << mine << " holds no file";
  for (const auto &[name, bytes] : a) {
    const auto it = b.find(name);
    if (it == b.end()) {
      ADD_FAILURE() << what << ": lacks " << name;
      continue;
    }
    if (bytes == it->second) continue;
    const size_t common = std::min(bytes.size(), it->second.size());
    const size_t at = static_cast<size_t>(
        std::mismatch(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(common), it->second.begin()).first -
        bytes.begin());
    ADD_FAILURE() << what << ": " << name << " differs from byte " << at << " (sizes " << bytes.size() << " and "
                  << it->second.size() << ")";
  }
  for (const auto &entry : b)
    EXPECT_TRUE(a.count(entry.first)) << what << ": has " << entry.first << " that this build lacks";
}

const std::string kSample = std::string(TVX_BINARY_DIR) + "/data/sample";

TEST(DatasetHostIndependence, SampleWrittenAgainIsTheSame) {
  const std::string program = std::string(TVX_BINARY_DIR) + "/tools/tvxbuild";
  if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "tvxbuild is not built in this tree";
  TempDir dir;
  const ProgramResult r =
      runProgram(program, {std::string(TVX_SOURCE_DIR) + "/data/sample/dataset_source.txt", dir.file("sample")}, {});
  ASSERT_EQ(r.status, 0) << r.err;
  expectSameFolders(kSample, dir.file("sample"), "written again");
}

TEST(DatasetHostIndependence, SampleOfAnotherBuildIsTheSame) {
  const std::string other = TVX_HOST_SAMPLE_DIR;
  if (other.empty()) GTEST_SKIP() << "no other build's sample dataset (TVX_HOST_SAMPLE_DIR) to compare with";
  expectSameFolders(kSample, other, "written by " + other);
}

}  // namespace
