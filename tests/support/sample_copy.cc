/*
 * Copies the sample dataset's regular files into a folder, stopping at the first failed copy, and
 * sets up a test's data and work folders with that copy.
 */
#include "sample_copy.h"

#include "temp_dir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

size_t copySampleDataset(const std::string &folder, std::string *error) {
  namespace fs = std::filesystem;
  const std::string sample = std::string(TVX_BINARY_DIR) + "/data/sample";
  error->clear();
  size_t copied = 0;
  std::error_code ec;
  // An unreadable sample folder yields no entries and leaves ec set, which is reported after the
  // loop.
  for (const auto &entry : fs::directory_iterator(sample, ec)) {
    if (!entry.is_regular_file()) continue;
    const std::string copy = folder + "/" + entry.path().filename().string();
    fs::copy_file(entry.path(), copy, ec);
    if (ec) {
      *error = entry.path().string() + ": " + ec.message();
      return copied;
    }
    // Mode 0644 lets a server child running as another user read the copy.
    chmod(copy.c_str(), 0644);
    copied++;
  }
  if (ec) *error = sample + ": " + ec.message();
  return copied;
}

bool copySampleToDataFolder(const TempDir &dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directory(dir.file("data"), ec);
  fs::create_directory(dir.file("work"), ec);
  std::string why;
  const size_t copied = copySampleDataset(dir.file("data"), &why);
  // Fewer than ten copied files counts as a failure.
  EXPECT_TRUE(why.empty() && copied >= 10)
      << why << " (the sample dataset is built by the sample_dataset target)";
  return why.empty() && copied >= 10;
}
