// A temporary folder for test fixtures, removed with everything in it,
// and the reading of a whole file.
#ifndef TVX_TEST_TEMP_DIR_H
#define TVX_TEST_TEMP_DIR_H

#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string &name) const { return path_ + "/" + name; }
  // Writes bytes to path()/name; fails the current test when it cannot.
  void write(const std::string &name, const std::string &bytes) const;

 private:
  std::string path_;
};

// The whole content of a file; "" when it cannot be read.
std::string readFile(const std::string &path);

#endif
