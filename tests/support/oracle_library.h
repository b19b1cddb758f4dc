// The external-procedure library as a database agent sees it: the built
// shared library loaded with dlopen(), its procedures and data reached by
// name through dlsym().  Each OracleLibrary is a fresh copy of the library
// (records, counter, data directory and engine state all new), as in a new
// agent process.  A copy stays loaded until the test program ends, so what
// the engine keeps for the life of the process stays reachable.
//
// The tests never declare the library's procedures themselves: the front
// end, which the test program links, has functions with some of the same
// names, and a direct call would reach those instead.
#ifndef TVX_TEST_ORACLE_LIBRARY_H
#define TVX_TEST_ORACLE_LIBRARY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "process_io.h"

namespace oracle_test {

// Procedure types as the agent declares them.
using InitOracleFn = void();
using DoGetPostcodeFn = int(const char *, int, int *, int *);
using DoLookupUdprnFn = int(const char *);
using DoFastFindFn = int(const char *, int *, char *, char *);
using DoGetMatchFn = int(int *);
using DoGetAddressFn = int(int);
using JoinFn = void(char *, char *, char *);
using ExpAbbrFn = int(char *, const char *, const char *, int);
using PropFixFn = void(char *, char *);
using Format1Fn = int(const char *);
using DoGetFormattedAddressFn = void(char *, char *, char *, char *, char *, char *, char *, int);
using DoGetAddressLineFn = void(char *, int);

// The field searches take 11, 12 or 15 texts; the read-outs 8 to 50 output
// texts.
namespace detail {
template <typename T, size_t>
using Same = T;
template <typename T, typename Seq>
struct Many;
template <typename T, size_t... I>
struct Many<T, std::index_sequence<I...>> {
  using Text = int(Same<const char *, I>...);
  using Out = void(Same<char *, I>...);
};
}  // namespace detail
template <size_t N>
using SearchFn = typename detail::Many<void, std::make_index_sequence<N>>::Text;
template <size_t N>
using ReadOutFn = typename detail::Many<void, std::make_index_sequence<N>>::Out;

class OracleLibrary {
 public:
  OracleLibrary();
  OracleLibrary(const OracleLibrary &) = delete;
  OracleLibrary &operator=(const OracleLibrary &) = delete;

  bool loaded() const { return handle_ != nullptr; }
  // The address of a name of the library; fails the test when it is missing.
  void *symbol(const char *name) const;
  template <typename F>
  F *fn(const char *name) const {
    return reinterpret_cast<F *>(symbol(name));
  }
  template <typename T>
  T *data(const char *name) const {
    return static_cast<T *>(symbol(name));
  }

  char *locRec() const { return data<char>("locRec"); }
  char *addrRec() const { return data<char>("addrRec"); }
  char *searchRec() const { return data<char>("searchRec"); }
  char *tvxDir() const { return data<char>("TVXDir"); }
  int &counter() const { return *data<int>("searchRecordsReturned"); }
  int &initFlag() const { return *data<int>("init"); }

  // A field search with the texts in parameter order (11, 12 or 15 of them).
  int search(const char *name, const std::vector<const char *> &texts) const;

  // Calls a read-out procedure with one output buffer per entry of
  // `capacities` (each exactly that many bytes, followed by a guard byte
  // that must survive) and returns the texts.  Each buffer starts filled
  // with `fill` and a terminator, so untouched buffers read back as `fill`.
  std::vector<std::string> readOut(const char *name, const std::vector<size_t> &capacities,
                                   const std::string &fill = "") const;

 private:
  void *handle_ = nullptr;
};

// The built library's path.
std::string oracleLibraryPath();

// A data folder shared by the library's tests, made on first use and kept
// until the program ends: the standard lookup dataset (lookup_dataset.h)
// with its Welsh-language companion, a changes file that replaces AB1 2ZZ
// by AB1 2AB and ZZ9 9ZZ by CD2 1AB, and a UDPRN file listing
// kOracleUdprns (per sector in address order:
//   AB1 2  AB1 2AB #1: 11000001-3  #2: 11000004-5  AB1 2AD: 11000006
//          AB1 2BA: 11000007
//   AB1 3  AB1 3AA: 12000001  AB1 3AB: none, 12000003
//   CD2 1  CD2 1AB: 13000001, 13000002, 00130003, 00210171, 02101718
//          (its other addresses none)).
// No trailing '/'.
extern const std::vector<std::vector<uint32_t>> kOracleUdprns;
const std::string &oracleDataFolder();

// A record field read out of the library's record buffer: the text up to
// its first NUL, without the blanks around it.
std::string trimmedField(const char *record, int off, int width);

}  // namespace oracle_test

#endif
