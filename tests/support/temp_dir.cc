/*
 * Creates a uniquely named folder under the system temporary directory with mkdtemp, which fills
 * in the XXXXXX in place. The folder is removed with all its contents on destruction, and the
 * error_code overload keeps the destructor from throwing.
 */
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tvxtestXXXXXX").string();
  if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp failed";
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string &name, const std::string &bytes) const {
  std::FILE *f = std::fopen(file(name).c_str(), "wb");
  ASSERT_NE(f, nullptr) << file(name);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
