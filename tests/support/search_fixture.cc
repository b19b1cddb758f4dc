/*
 * Builds engine structures in memory for search tests: MemoryContext callocs a context, its search
 * state, an index directory and two sector bitmaps, and frees them all. pushClause takes clauses
 * from the search state's pool. Callers pass record offsets that count the length field, so each
 * setter subtracts REC_VLI_WIDTH.
 */
#include "search_fixture.h"

#include <cstdlib>
#include <cstring>

#include "records.h"

MemoryContext::MemoryContext(int sectors) {
  ctx_ = static_cast<LookupContext *>(std::calloc(1, sizeof(LookupContext)));
  dir_ = static_cast<IndexDirectory *>(std::calloc(1, sizeof(IndexDirectory)));
  ctx_->search = static_cast<SearchState *>(std::calloc(1, sizeof(SearchState)));
  dir_->sectorCount = static_cast<uint16_t>(sectors);
  ctx_->index = dir_;
  // The bitmaps hold one bit per sector plus spare bits: 8 sectors give (8 + 16) / 8 = 3 bytes.
  ctx_->bitmapSize = static_cast<uint32_t>((sectors + 16) / 8);
  ctx_->sectorBitmap = static_cast<unsigned char *>(std::calloc(ctx_->bitmapSize, 1));
  ctx_->search->candidateBitmap = static_cast<unsigned char *>(std::calloc(ctx_->bitmapSize, 1));
  ctx_->aliasLocalitySwitch = 1;
  ctx_->search->udprnSelector = TVX_NO_SELECTOR;
  ctx_->search->foundAddressNumber = TVX_NO_SELECTOR;
  // With a blank start, a test only has to write the fields it uses.
  std::memset(ctx_->searchRecord, ' ', sizeof ctx_->searchRecord);
}

MemoryContext::~MemoryContext() {
  std::free(ctx_->sectorBitmap);
  std::free(ctx_->search->candidateBitmap);
  std::free(ctx_->search);
  std::free(ctx_);
  std::free(dir_);
}

void MemoryContext::setSearchField(int recordOffset, int width, const std::string &text) {
  // Text longer than width is cut to width.
  char *field = ctx_->searchRecord + (recordOffset - REC_VLI_WIDTH);
  std::memset(field, ' ', static_cast<size_t>(width));
  std::memcpy(field, text.data(), text.size() < static_cast<size_t>(width) ? text.size() : width);
}

SearchContext *pushClause(LookupContext *ctx, const std::string &text, uint64_t types, int group,
                          int groupEnd) {
  SearchState *s = ctx->search;
  // The pool index is not checked, so a test must push no more clauses than the pool holds.
  SearchContext *c = &s->pool[s->poolCount++];
  std::memset(c, 0, sizeof *c);
  // After the memset, copying at most TVX_CLAUSE_TEXT - 1 characters keeps the text
  // NUL-terminated.
  std::strncpy(c->text, text.c_str(), TVX_CLAUSE_TEXT - 1);
  c->number = -1;
  c->typeMask = types;
  c->typesFound = types;
  c->group = static_cast<uint16_t>(group);
  c->groupEnd = groupEnd;
  // Linking at the head keeps the list newest first.
  c->next = s->clauses;
  s->clauses = c;
  return c;
}

RecordData &RecordData::set(int recordOffset, int width, const std::string &text) {
  const size_t at = static_cast<size_t>(recordOffset - REC_VLI_WIDTH);
  for (int i = 0; i < width; i++)
    data_[at + static_cast<size_t>(i)] = static_cast<size_t>(i) < text.size() ? text[i] : ' ';
  return *this;
}

// The data part is the whole record less its length field.
RecordData locationData() { return RecordData(PCLOCREC_LEN - REC_VLI_WIDTH); }
RecordData addressData() { return RecordData(PCADDRREC_LEN - REC_VLI_WIDTH); }
