// Sector block writer (layout in sector_block_writer.h).
//
//   main data file, per sector:  | len A | A | len B | B | len C | C |
//                                | len D | D | [len E | E]            |
//   census-area file, per sector: | len F | F |
// Block A is padded to whole code groups with blanks (a '~' after a
// closing "zz" would read as the start of the laua row); the other blocks
// with '~', which reads as empty values.
#include "sector_block_writer.h"

#include "packed_text_writer.h"

namespace tvxw {

namespace {

// Stores a reason in the caller's error string, if one was given, and returns false, so `return
// fail("...")` reports and fails in one step.
class Failure {
 public:
  explicit Failure(std::string *error) : error_(error) {}
  bool operator()(const std::string &why) const {
    if (error_) *error_ = why;
    return false;
  }

 private:
  std::string *error_;
};

// One number column as a stream value with its terminator.
bool column(const std::vector<int32_t> &values, int mode, std::string *out) {
  NumberColumnOptions options;
  options.mode = mode;
  std::string text;
  if (!encodeNumberColumn(values, options, &text)) return false;
  *out += (text.empty() ? "0" : text) + "~";
  return true;
}

// One int32 per record, in record order, so every column lines up with the records and with the
// other columns.
template <typename F>
std::vector<int32_t> pick(const std::vector<SectorRecordDesc> &records, F field) {
  std::vector<int32_t> out;
  for (const SectorRecordDesc &r : records) out.push_back(field(r));
  return out;
}

// A grid stream: values with their terminators.  A stream that ends in a
// lower-case letter (the count of a run such as "=z") gets one more '~' so
// that the marker pair after it ("zz", "ll", "ee") stays a pair of its own.
bool gridStream(const std::vector<SectorRecordDesc> &records, bool latLong, bool full,
                EmptyRun runs, std::string *out) {
  // The first and second coordinates are interleaved per record (easting, northing or latitude,
  // longitude), so the stream alternates between the two. Values wider than 5 digits (grid) or 7
  // (lat/long) are rejected before coding.
  std::vector<std::string> first, second;
  for (const SectorRecordDesc &r : records) {
    first.push_back(latLong ? r.latitude : r.easting);
    second.push_back(latLong ? r.longitude : r.northing);
  }
  const size_t width = latLong ? 7 : 5;
  for (const std::string &v : first)
    if (v.size() > width) return false;
  for (const std::string &v : second)
    if (v.size() > width) return false;
  std::vector<std::string> a = gridValues(first, width, full), b = gridValues(second, width, full);
  std::vector<std::string> values;
  for (size_t i = 0; i < a.size(); i++) {
    values.push_back(a[i]);
    values.push_back(b[i]);
  }
  std::string text;
  if (!buildTextStream(values, runs, &text)) return false;
  if (!text.empty() && text.back() >= 'a' && text.back() <= 'z') text += "~";
  *out += text;
  return true;
}

// The values of a list, padded with empty entries to `count` when count is
// not negative.
bool listValues(PcList id, std::vector<std::string> entries, long count, const ValueListCoding &coding,
                std::vector<std::string> *values, std::string *error) {
  // A negative count leaves the list as it is. Otherwise the list is padded with empty entries to
  // the count, and a longer list is an error. With count 3 and one entry, two empty entries follow
  // it. The entries are taken by value, so the caller's vector is not resized.
  if (count >= 0) {
    if (entries.size() > static_cast<size_t>(count)) {
      if (error) *error = "a list has more entries than its count";
      return false;
    }
    entries.resize(static_cast<size_t>(count));
  }
  std::vector<std::string> mine;
  // Appends rather than replaces, so several lists can be gathered into one text stream.
  if (!encodeValueList(entries, valueListKind(id), coding, &mine, error)) return false;
  values->insert(values->end(), mine.begin(), mine.end());
  return true;
}

bool extraInfoText(const SectorDesc &desc, std::string *out, std::string *error) {
  const Failure fail(error);
  const ExtraInfoDesc &x = desc.extra;
  const ValueListCoding &coding = desc.coding.lists;
  const EmptyRun runs = desc.coding.emptyRuns;
  // Rows X2-X6 all open with "ZZ": a row can only be told from the next
  // when every row before it is there.
  const bool rows[] = {x.census, x.pct, x.areas, x.laua, x.code9};
  // For example, a pct row without a census row fails. The "DD" sub-country group is outside this
  // run and may stand alone.
  for (int i = 1; i < 5; i++)
    if (rows[i] && !rows[i - 1]) return fail("extra-info rows X2-X6 must be present as a run from X2");
  std::string text;
  // The alias localities always open the extra-info text, even when no row follows.
  if (!buildTextStream({x.aliasLocalities}, runs, &text)) return fail("alias text holds a reserved character");
  // Encodes each named list in turn and joins them into a single stream, written after its marker.
  auto group = [&](const char *marker, std::initializer_list<std::pair<PcList, const std::vector<std::string> *>> lists) {
    std::vector<std::string> values;
    for (const auto &l : lists)
      if (!listValues(l.first, *l.second, -1, coding, &values, error)) return false;
    std::string stream;
    if (!buildTextStream(values, runs, &stream)) return fail("a list holds a reserved character");
    text += marker + stream;
    return true;
  };
  if (x.census && !group("ZZ", {{PC_CENSUSCODE, &x.censusCode}})) return false;
  if (x.pct && !group("ZZ", {{PC_PCT, &x.pctList}})) return false;
  if (x.areas && !group("ZZ", {{PC_EER, &x.eer}, {PC_URBANRURAL, &x.urbanRural}, {PC_LEA, &x.lea}}))
    return false;
  if (x.laua && !group("ZZ", {{PC_LAUA, &x.lauaList}})) return false;
  if (x.code9 && !group("ZZ", {{PC_WARDCODE9, &x.wardCode9},
                               {PC_PCTCODE9, &x.pctCode9},
                               {PC_CONSTITUENCYCODE9, &x.constituencyCode9},
                               {PC_EERCODE9, &x.eerCode9},
                               {PC_AUTHORITYCODE9, &x.authorityCode9}}))
    return false;
  if (x.subCountry && !group("DD", {{PC_SUBCOUNTRY, &x.subCountryList}})) return false;
  *out = text;
  return true;
}

bool blockAText(const SectorDesc &desc, std::string *out, std::string *error) {
  const Failure fail(error);
  const std::vector<SectorRecordDesc> &r = desc.records;
  const BlockARows &rows = desc.rows;
  const SectorCoding &coding = desc.coding;
  const std::string tilde = coding.tildeAfterMarkers ? "~" : "";
  if (desc.name.size() > 7) return fail("sector name longer than 7 characters");
  // Each of pct, areas and lat/long needs the row before it. The census row is not part of this
  // run.
  if ((rows.pct && !rows.occupancy) || (rows.areas && !rows.pct) || (rows.latLong && !rows.areas))
    return fail("rows A14-A17 must be present as a run from A14");
  std::string a;
  std::string head;
  // The head holds three values: name, a2 and record count. It always uses '~' for empty runs,
  // whatever the sector's coding says.
  if (!buildTextStream({desc.name, std::to_string(desc.a2), std::to_string(r.size())},
                       EmptyRun::Tilde, &head))
    return fail("sector name holds a reserved character");
  a += head;
  // Once a column fails, the && skips the later columns, and the failure is reported once below.
  // The same accumulated `ok` carries through the optional rows.
  bool ok = column(pick(r, [](const SectorRecordDesc &x) { return x.unit; }), 1, &a) &&
            column(pick(r, [](const SectorRecordDesc &x) { return x.street; }), 0, &a) &&
            column(pick(r, [](const SectorRecordDesc &x) { return x.locality; }), 0, &a) &&
            column(pick(r, [](const SectorRecordDesc &x) { return x.ward; }), 0, &a) &&
            column(pick(r, [](const SectorRecordDesc &x) { return x.nhs; }), 0, &a) &&
            column(pick(r, [](const SectorRecordDesc &x) {
                     // Block A holds each record's share of block C as a length, since block C is
                     // the address texts run together.
                     return static_cast<int32_t>(x.addressText.size());
                   }), 0, &a);
  if (!ok) return fail("a column cannot be coded");
  if (!gridStream(r, false, coding.fullGridDigits, coding.emptyRuns, &a))
    return fail("a grid value is too long or not writable");
  // Row markers differ in the '~' after them: census always has one, occupancy never does, and
  // pct, areas and lat/long have one only when tildeAfterMarkers is set.
  a += "zz~";
  ok = column(pick(r, [](const SectorRecordDesc &x) { return x.constituency; }), 0, &a) &&
       column(pick(r, [](const SectorRecordDesc &x) { return x.tvRegion; }), 0, &a);
  if (rows.census) {
    a += "zz~";
    ok = ok && column(pick(r, [](const SectorRecordDesc &x) { return x.census; }), 0, &a);
  }
  if (rows.occupancy) {
    a += "zz";
    ok = ok && column(pick(r, [](const SectorRecordDesc &x) { return x.occupancy; }), 0, &a) &&
         column(pick(r, [](const SectorRecordDesc &x) { return x.addressType; }), 0, &a);
  }
  if (rows.pct) {
    a += "zz" + tilde;
    ok = ok && column(pick(r, [](const SectorRecordDesc &x) { return x.pct; }), 0, &a);
  }
  if (rows.areas) {
    a += "zz" + tilde;
    ok = ok && column(pick(r, [](const SectorRecordDesc &x) { return x.eer; }), 0, &a) &&
         column(pick(r, [](const SectorRecordDesc &x) { return x.urbanRural; }), 0, &a) &&
         column(pick(r, [](const SectorRecordDesc &x) { return x.lea; }), 0, &a);
  }
  if (!ok) return fail("a column cannot be coded");
  if (rows.latLong) {
    a += "zz" + tilde;
    if (!gridStream(r, true, coding.fullGridDigits, coding.emptyRuns, &a))
      return fail("a latitude or longitude is too long or not writable");
    // The closing "zz" of the lat/long row also serves as the opening "zz" of the chain below.
    a += "zz";
  }
  // Every later row depends on this "zz" being present, whichever of them is set.
  const bool chain = rows.laua || rows.altGrid || rows.sixth != SixthDigitsRow::Absent ||
                     rows.code9 || rows.subCountry || rows.extraOffsets || rows.endMarker;
  // Without the lat/long row the chain needs a "zz" of its own, kept off
  // the cursor so that it is not taken for row A14.
  if (chain && !rows.latLong) a += "~zz";
  if (rows.laua) {
    // Together with the "zz" before it, this forms the "zz~" that opens the laua row.
    a += "~";
    ok = ok && column(pick(r, [](const SectorRecordDesc &x) { return x.laua; }), 0, &a);
  }
  if (rows.altGrid) {
    a += "gg" + tilde;
    if (!gridStream(r, false, coding.fullGridDigits, coding.emptyRuns, &a)) return fail("alt grid");
    a += "ll~";
    if (!gridStream(r, true, coding.fullGridDigits, coding.emptyRuns, &a)) return fail("alt lat/long");
  }
  // The blank mode writes only the marker and a blank, with no column.
  if (rows.sixth == SixthDigitsRow::Blank) a += "ee~ ";
  if (rows.sixth == SixthDigitsRow::Present) {
    a += "ee~";
    ok = ok && column(pick(r, [](const SectorRecordDesc &x) { return x.sixthDigits; }), 0, &a);
  }
  if (rows.code9) {
    a += "gg~";
    ok = ok && column(pick(r, [](const SectorRecordDesc &x) { return x.wardCode9; }), 0, &a) &&
         column(pick(r, [](const SectorRecordDesc &x) { return x.pctCode9; }), 0, &a) &&
         column(pick(r, [](const SectorRecordDesc &x) { return x.constituencyCode9; }), 0, &a) &&
         column(pick(r, [](const SectorRecordDesc &x) { return x.eerCode9; }), 0, &a) &&
         column(pick(r, [](const SectorRecordDesc &x) { return x.authorityCode9; }), 0, &a);
  }
  if (rows.subCountry) {
    a += "oo~";
    ok = ok && column(pick(r, [](const SectorRecordDesc &x) { return x.subCountry; }), 0, &a);
  }
  if (rows.extraOffsets) {
    a += "kk~";
    ok = ok && column(pick(r, [](const SectorRecordDesc &x) {
                        return static_cast<int32_t>(x.extraAddressText.size());
                      }), 0, &a);
  }
  if (rows.endMarker) a += "yy~";
  if (!ok) return fail("a column cannot be coded");
  *out = a;
  return true;
}

bool blockBText(const SectorDesc &desc, const std::string &extra, std::string *out,
                std::string *error) {
  const Failure fail(error);
  const SectorListsDesc &l = desc.lists;
  const ValueListCoding &coding = desc.coding.lists;
  // The locality-level lists below are padded to the number of dependent localities. For example,
  // with three deplocs and one town, the town list gets two empty entries, and four towns would
  // fail. The NHS regions are padded to the NHS list in the same way.
  const long localities = static_cast<long>(l.deploc.size());
  std::vector<std::string> values;
  bool ok = listValues(PC_DEPLOC, l.deploc, -1, coding, &values, error) &&
            listValues(PC_DBLDEPLOC, l.dbldeploc, localities, coding, &values, error) &&
            listValues(PC_TOWN, l.town, localities, coding, &values, error) &&
            listValues(PC_COUNTY, l.county, localities, coding, &values, error) &&
            listValues(PC_COUNTYABBR, l.countyabbr, localities, coding, &values, error) &&
            listValues(PC_STDCODE, l.stdcode, localities, coding, &values, error) &&
            listValues(PC_MAILSORT, l.mailsort, localities, coding, &values, error) &&
            listValues(PC_WARD, l.ward, -1, coding, &values, error) &&
            listValues(PC_STREET, l.street, -1, coding, &values, error) &&
            listValues(PC_DEPSTREET, l.depstreet, -1, coding, &values, error) &&
            listValues(PC_NHS, l.nhs, -1, coding, &values, error) &&
            listValues(PC_NHSREGION, l.nhsRegion, static_cast<long>(l.nhs.size()), coding, &values,
                       error);
  if (!ok) return false;
  std::string points;
  if (!column(pick(desc.records, [](const SectorRecordDesc &x) { return x.deliveryPoints; }), 0,
              &points))
    return fail("delivery points cannot be coded");
  // The column ends with its own '~'. Dropping it keeps the delivery points as one value among the
  // lists.
  points.pop_back();   // the stream below gives the value its terminator
  values.push_back(points);
  ok = listValues(PC_CONSTITUENCY, l.constituency, -1, coding, &values, error) &&
       listValues(PC_TVREGION, l.tvRegion, -1, coding, &values, error);
  if (!ok) return false;
  std::string b;
  if (!buildTextStream(values, desc.coding.emptyRuns, &b)) return fail("a list holds a reserved character");
  // The traditional and administrative counties form row B16, after a "ZZ", in a stream of their
  // own.
  if (l.tradAdmin) {
    std::vector<std::string> counties;
    if (!listValues(PC_TRADCOUNTY, l.tradCounty, localities, coding, &counties, error) ||
        !listValues(PC_ADMINCOUNTY, l.adminCounty, localities, coding, &counties, error))
      return false;
    std::string stream;
    if (!buildTextStream(counties, desc.coding.emptyRuns, &stream))
      return fail("a county holds a reserved character");
    b += "ZZ" + stream;
  }
  switch (desc.extra.place) {
    case ExtraInfoPlace::Inline:
      // A "ZZ" right after the lists would open row B16 instead.
      if (!l.tradAdmin) return fail("extra info in block B needs row B16");
      b += "ZZ" + extra;
      break;
    case ExtraInfoPlace::BlockD:
      // Only the marker goes here: the extra-info text itself is written to block D by
      // buildSectorTexts.
      b += "EE";
      break;
    case ExtraInfoPlace::None:
      break;
  }
  *out = b;
  return true;
}

}  // namespace

// Each value is padded on the left with '0' to the width. Unless `full` is set, the leading
// characters shared with the previous value are dropped, starting from all zeros. The rest is
// written reversed. With width 5, "123", "125" and "125" give "321", "5" and "".
std::vector<std::string> gridValues(const std::vector<std::string> &column, size_t width, bool full) {
  std::vector<std::string> out;
  std::string tmpl(width, '0');
  for (const std::string &raw : column) {
    std::string v = raw.size() < width ? std::string(width - raw.size(), '0') + raw : raw;
    size_t first = 0;
    if (!full)
      while (first < width && v[first] == tmpl[first]) first++;
    std::string value;
    for (size_t k = width; k > first; k--) value.push_back(v[k - 1]);
    out.push_back(value);
    tmpl = v;
  }
  return out;
}

// The extra-info text is built first because block B may embed it and block D carries it. On
// failure, *t may already hold the blocks built before the failing step.
bool buildSectorTexts(const SectorDesc &desc, SectorTexts *t, std::string *error) {
  const Failure fail(error);
  std::string extra;
  if (!extraInfoText(desc, &extra, error) || !blockAText(desc, &t->a, error) ||
      !blockBText(desc, extra, &t->b, error))
    return false;
  t->c.clear();
  t->e.clear();
  // C and E are the records' texts run together; the per-record lengths in block A's columns tell
  // them apart.
  for (const SectorRecordDesc &r : desc.records) {
    t->c += r.addressText;
    t->e += r.extraAddressText;
  }
  t->d = desc.extra.place == ExtraInfoPlace::None ? "" : extra;
  // These modes override the concatenated extra texts: Empty writes a fixed short text, and Absent
  // writes nothing. With Absent, packSectorTexts also leaves out E's length word.
  if (desc.blockE == BlockEMode::Empty) t->e = "N~  ";
  if (desc.blockE == BlockEMode::Absent) t->e.clear();
  std::vector<std::string> values;
  const long n = static_cast<long>(desc.records.size());
  // There is one lower and one middle census-area code per record, padded to the record count.
  // They become block F, which goes to its own file with its own alphabet.
  if (!listValues(PC_SOALOWER, desc.soaLower, n, desc.coding.lists, &values, error) ||
      !listValues(PC_SOAMIDDLE, desc.soaMiddle, n, desc.coding.lists, &values, error))
    return false;
  if (!buildTextStream(values, desc.coding.emptyRuns, &t->f))
    return fail("a census-area code holds a reserved character");
  return true;
}

bool packSectorTexts(const SectorTexts &t, bool withE, const std::string &alphabet,
                     const std::string &soaAlphabet, SectorBlockBytes *out) {
  out->main.clear();
  out->blockF.clear();
  // Block A is padded with blanks and the rest with '~', as the file header explains. The && stops
  // at the first block that cannot be packed, so the output may then hold only the earlier
  // buffers.
  return appendPackedBuffer(out->main, t.a, alphabet, ' ') &&
         appendPackedBuffer(out->main, t.b, alphabet) && appendPackedBuffer(out->main, t.c, alphabet) &&
         appendPackedBuffer(out->main, t.d, alphabet) &&
         (!withE || appendPackedBuffer(out->main, t.e, alphabet)) &&
         appendPackedBuffer(out->blockF, t.f, soaAlphabet);
}

bool buildSectorBlock(const SectorDesc &desc, const std::string &alphabet,
                      const std::string &soaAlphabet, SectorBlockBytes *out, std::string *error) {
  SectorTexts texts;
  if (!buildSectorTexts(desc, &texts, error)) return false;
  // Block E is written for both the Present and Empty modes, and only Absent leaves it out.
  if (!packSectorTexts(texts, desc.blockE != BlockEMode::Absent, alphabet, soaAlphabet, out)) {
    if (error) *error = "a character is not in the alphabet";
    return false;
  }
  return true;
}

}  // namespace tvxw
