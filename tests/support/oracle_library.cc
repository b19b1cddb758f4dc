/*
 * Loads a private copy of the oracle shared library and calls its exported functions by name. Each
 * call passes a fixed count of text arguments, expanded from a vector at compile time. readOut
 * gives each output buffer a guard byte past its capacity and fails the test on an overrun or a
 * missing terminator. oracleDataFolder writes the shared dataset, changes and UDPRN files once per
 * process.
 */
#include "oracle_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "changes_writer.h"
#include "lookup_dataset.h"
#include "temp_dir.h"
#include "udprn_writer.h"

namespace oracle_test {

namespace {

// Expands t[0] to t[N-1] into N arguments. The caller must make sure t holds exactly N texts.
template <size_t N, size_t... I>
int callSearch(void *fn, const std::vector<const char *> &t, std::index_sequence<I...>) {
  return reinterpret_cast<SearchFn<N> *>(fn)(t[I]...);
}

template <size_t N, size_t... I>
void callReadOut(void *fn, const std::vector<char *> &out, std::index_sequence<I...>) {
  reinterpret_cast<ReadOutFn<N> *>(fn)(out[I]...);
}

// Returns false without calling when the count differs, so readOut can try each supported count in
// turn.
template <size_t N>
bool readOutWith(void *fn, const std::vector<char *> &out) {
  if (out.size() != N) return false;
  callReadOut<N>(fn, out, std::make_index_sequence<N>());
  return true;
}

const char kGuard = '#';

}  // namespace

std::string oracleLibraryPath() { return std::string(TVX_BINARY_DIR) + "/oracle/libtvxoracle.so"; }

const std::vector<std::vector<uint32_t>> kOracleUdprns = {
    {11000001, 11000002, 11000003, 11000004, 11000005, 11000006, 11000007},
    {12000001, 0, 12000003},
    {13000001, 13000002, 130003, 210171, 2101718}};

const std::string &oracleDataFolder() {
  static TempDir dir;
  // A function-local static runs the lambda once per process. A failure is recorded, but the path
  // is still returned.
  static const bool written = [] {
    std::string why;
    bool ok = standardLookupDataset(false).writeTo(dir.path(), "", &why) &&
              standardLookupDataset(true).writeTo(dir.path(), "w", &why) &&
              tvxw::writeChangesFile(dir.file("changes.kvo"),
                                     {{"AB1 2ZZ", "AB1 2AB"}, {"ZZ9 9ZZ", "CD2 1AB"}},
                                     tvxw::ChangesLayout(), &why) &&
              tvxw::writeUdprnFile(dir.file("tvxudprn.kvo"), kOracleUdprns, tvxw::UdprnLayout(),
                                   &why);
    if (!ok) ADD_FAILURE() << "cannot write the dataset: " << why;
    return ok;
  }();
  (void)written;
  return dir.path();
}

OracleLibrary::OracleLibrary() {
  // A copy under a new name is a new library to the loader, with state of
  // its own.  The copy's file can go once it is mapped.
  namespace fs = std::filesystem;
  std::string copy = (fs::temp_directory_path() / "tvxoracleXXXXXX").string();
  // mkstemp replaces the XXXXXX and creates the file, and the copy below then overwrites it.
  int fd = mkstemp(copy.data());
  if (fd < 0) {
    ADD_FAILURE() << "cannot make a copy of the library";
    return;
  }
  close(fd);
  std::error_code ec;
  fs::copy_file(oracleLibraryPath(), copy, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    ADD_FAILURE() << "cannot copy " << oracleLibraryPath() << ": " << ec.message();
    fs::remove(copy, ec);
    return;
  }
  // RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps this copy's symbols from
  // binding other loads.
  handle_ = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) ADD_FAILURE() << "dlopen: " << dlerror();
  fs::remove(copy, ec);
}

void *OracleLibrary::symbol(const char *name) const {
  if (!handle_) {
    ADD_FAILURE() << "library not loaded, looking for " << name;
    return nullptr;
  }
  void *p = dlsym(handle_, name);
  if (!p) ADD_FAILURE() << "the library has no " << name;
  return p;
}

int OracleLibrary::search(const char *name, const std::vector<const char *> &texts) const {
  void *fn = symbol(name);
  if (!fn) return 1;
  // Only 11, 12 or 15 texts are accepted. Any other count fails the test and returns 1, as a
  // missing symbol does.
  switch (texts.size()) {
    case 11: return callSearch<11>(fn, texts, std::make_index_sequence<11>());
    case 12: return callSearch<12>(fn, texts, std::make_index_sequence<12>());
    case 15: return callSearch<15>(fn, texts, std::make_index_sequence<15>());
  }
  ADD_FAILURE() << name << ": no search takes " << texts.size() << " texts";
  return 1;
}

std::vector<std::string> OracleLibrary::readOut(const char *name,
                                                const std::vector<size_t> &capacities,
                                                const std::string &fill) const {
  std::vector<std::unique_ptr<char[]>> buffers;
  std::vector<char *> out;
  for (size_t cap : capacities) {
    // cap + 1 bytes leave room for the guard just past the capacity.
    buffers.emplace_back(new char[cap + 1]);
    char *b = buffers.back().get();
    // With cap 4 and fill "ABCDEF" the buffer starts as "ABC", its NUL, and then the guard at
    // index 4.
    size_t n = std::min(fill.size(), cap - 1);
    std::memcpy(b, fill.data(), n);
    b[n] = '\0';
    b[cap] = kGuard;
    out.push_back(b);
  }
  void *fn = symbol(name);
  std::vector<std::string> texts;
  if (!fn) return texts;
  bool called = readOutWith<8>(fn, out) || readOutWith<10>(fn, out) || readOutWith<26>(fn, out) ||
                readOutWith<30>(fn, out) || readOutWith<32>(fn, out) ||
                readOutWith<42>(fn, out) || readOutWith<50>(fn, out);
  if (!called) ADD_FAILURE() << name << ": no read-out gives " << out.size() << " texts";
  for (size_t i = 0; i < out.size(); i++) {
    // An overwritten guard means the function wrote past the capacity it was given.
    EXPECT_EQ(out[i][capacities[i]], kGuard) << name << ": output " << i + 1 << " overrun";
    texts.emplace_back(out[i], strnlen(out[i], capacities[i]));
    // A text as long as the capacity means no NUL was found within the capacity.
    EXPECT_LT(texts.back().size(), capacities[i]) << name << ": output " << i + 1 << " unterminated";
  }
  return texts;
}

// Cuts the field at its first NUL, then strips blanks from both ends, so "  AB \0xx" gives "AB".
// An all-blank field gives "".
std::string trimmedField(const char *record, int off, int width) {
  std::string s(record + off, static_cast<size_t>(width));
  s = s.substr(0, s.find('\0'));
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace oracle_test
