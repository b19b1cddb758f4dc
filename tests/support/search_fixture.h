// A lookup context that exists only in memory, for the search modules'
// tests that need no dataset: its search state, sector bitmaps of a given
// sector count and an index directory with that count.  Also helpers that
// build clauses by hand and fixed-width location and address records.
#ifndef TVX_TEST_SEARCH_FIXTURE_H
#define TVX_TEST_SEARCH_FIXTURE_H

#include <string>

#include "lookup_context.h"
#include "search_state.h"

class MemoryContext {
 public:
  explicit MemoryContext(int sectors = 8);
  ~MemoryContext();
  MemoryContext(const MemoryContext &) = delete;
  MemoryContext &operator=(const MemoryContext &) = delete;
  LookupContext *get() { return ctx_; }
  LookupContext *operator->() { return ctx_; }
  SearchState *search() { return ctx_->search; }
  // Sets the search record copy's text field at `recordOffset` (a
  // pcsearchrec offset) to `text`, blank-padded to `width`.
  void setSearchField(int recordOffset, int width, const std::string &text);

 private:
  LookupContext *ctx_;
  IndexDirectory *dir_;
};

// A clause pushed on the context's list by hand (newest first).
SearchContext *pushClause(LookupContext *ctx, const std::string &text, uint64_t types, int group,
                          int groupEnd);

// The data part (after vli) of a full location or address record, blank,
// with fields set by record offset.
class RecordData {
 public:
  explicit RecordData(size_t dataLength) : data_(dataLength, ' ') {}
  RecordData &set(int recordOffset, int width, const std::string &text);
  const char *data() const { return data_.data(); }
  char *data() { return &data_[0]; }

 private:
  std::string data_;
};

RecordData locationData();
RecordData addressData();

#endif
