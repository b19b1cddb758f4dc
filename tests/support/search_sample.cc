/*
 * Builds a small address dataset for the search tests and runs searches against it through the
 * engine's call interface. kHeader and rows() form the addresses section of the source text that
 * searchSampleSource() assembles. useSearchSample() builds that text once per process into a
 * folder held by a function-local static, then resets the engine onto it on every call.
 * searchRecord() and collectMatches() fill the fixed-length buffers the call interface takes and
 * write a search's matches down as text.
 */
#include "search_sample.h"

#include <cstring>
#include <memory>

#include "engine_state.h"
#include "records.h"
#include "search_dataset.h"
#include "tarvix.h"
#include "temp_dir.h"

namespace {

// Column names of the addresses section. Each row's cells line up with them by position, and a row
// may stop before the last columns.
const std::vector<std::string> kHeader = {
    "postcode", "locality", "usertype", "street", "deploc", "town", "county", "countyabbr",
    "stdcode", "easting", "northing", "organisation", "department", "building", "subbuilding",
    "number", "udprn", "justbuilt", "pobox", "welshtown"};

// One address row, cells in kHeader's order.
std::vector<std::vector<std::string>> rows() {
  const std::string aberdeen[] = {"ABERDEEN", "ABERDEENSHIRE", "", "01224"};
  // Aberdeen rows give 18 cells, ending at justbuilt, so no pobox or welshtown is given for them.
  auto ab = [&](const std::string &pc, const std::string &number, const std::string &udprn,
                const std::string &east) {
    return std::vector<std::string>{pc,          "1", "", "UNION STREET", "", aberdeen[0],
                                    aberdeen[1], "",  aberdeen[3],      east, "806000", "",
                                    "",          "",  "",               number, udprn, ""};
  };
  auto ox = [](const std::string &pc, const std::string &locality, const std::string &street,
               const std::string &deploc, const std::string &east, const std::string &north) {
    return std::vector<std::string>{pc, locality, "", street, deploc, "OXFORD", "OXFORDSHIRE",
                                    "OXON", "01865", east, north};
  };
  // The Oxford rows carry the Welsh-language town (the last column).
  auto with = [](std::vector<std::string> row, const std::vector<std::string> &address) {
    // Worked through: ox gives 11 cells (postcode to northing) and the address adds 7
    // (organisation to justbuilt), making 18. resize(19) then adds an empty pobox, and the
    // push_back puts welshtown last, for 20 cells, the width of kHeader.
    row.resize(11);
    row.insert(row.end(), address.begin(), address.end());
    row.resize(19);
    row.push_back("RHYDYCHEN");
    return row;
  };
  return {
      ab("AB1 1AA", "1", "10000001", "394000"),
      ab("AB1 1AB", "3", "10000002", "394010"),
      ab("AB1 1AD", "5", "10000003", "394020"),
      ab("AB1 2BA", "7", "10000004", "394100"),
      ab("AB1 2BB", "9", "10000005", "394110"),
      ab("AB1 3AA", "11", "10000006", "394200"),
      {"BT4 6AA", "1", "", "FOYLE STREET", "", "LONDONDERRY", "", "", "02871", "120000", "600000",
       "", "", "", "", "3", "00300009"},
      {"CB1 1AA", "1", "", "HIGH STREET", "", "CAMBRIDGE", "EAST ANGLIA", "", "01223", "545000",
       "258000", "", "", "", "", "12", "30000001", "20100101"},
      {"CB1 1AB", "1", "", "BFPO 123", "", "CAMBRIDGE", "EAST ANGLIA", "", "01223", "545010",
       "258010", "", "", "", "", "1", "30000002"},
      with(ox("OX1 1AA", "1", "HIGH STREET", "", "451000", "206000"),
           {"ACME LTD", "SALES", "", "", "12", "20000001", "20050704"}),
      with(ox("OX1 1AA", "1", "HIGH STREET", "", "451000", "206000"),
           {"", "", "ROSE COTTAGE", "", "14", "20000002", "20060101"}),
      with(ox("OX1 1AA", "1", "HIGH STREET", "", "451000", "206000"),
           {"", "", "ROSE COURT", "FLAT 12", "", "20000003", ""}),
      with(ox("OX1 1AB", "1", "MILL LANE", "ST ALDATES", "451100", "206100"),
           {"", "", "THE GRANGE", "", "2", "20000004", "20050615"}),
      with(ox("OX1 1AB", "2", "MILL LANE", "CARFAX", "451100", "206100"),
           {"", "", "", "", "4", "20000005", ""}),
      {"OX1 1AD", "1", "L", "HIGH STREET", "", "OXFORD", "OXFORDSHIRE", "OXON", "01865", "451000",
       "206000", "BIG CORP", "", "", "", "", "20000006", "", "5", "RHYDYCHEN"},
      with(ox("OX1 2AA", "1", "HIGH STREET", "", "452000", "207000"),
           {"", "", "", "", "20", "20000007", ""}),
      with(ox("OX2 6AA", "1", "PARK ROAD", "", "450000", "208000"),
           {"SMITH AND SONS", "", "", "", "1", "20000008", ""}),
  };
}

std::unique_ptr<TempDir> &sampleDir() {
  // Static, so the dataset is built once per process, and its folder lives as long as the
  // program's static objects.
  static std::unique_ptr<TempDir> dir;
  return dir;
}

std::string &buildError() {
  static std::string error;
  return error;
}

}  // namespace

std::string searchSampleSource() {
  return sourceSection("addresses", kHeader, rows()) +
         sourceSection("aliaslocalities", {"sector", "names"}, {{"OX1 1", "CORNMARKET,MARTYRS"}}) +
         sourceSection("changes", {"old", "new"}, {{"OX1 9ZZ", "OX1 1AB"}});
}

std::string useSearchSample() {
  std::unique_ptr<TempDir> &dir = sampleDir();
  // The folder is created before the build, so a failed build is not tried again and later calls
  // only return the stored reason.
  if (!dir) {
    dir.reset(new TempDir());
    if (!buildSearchDataset(searchSampleSource(), dir->path(), SearchDatasetOptions(),
                            &buildError()) &&
        buildError().empty())
      buildError() = "the search dataset could not be built";
  }
  // Runs on every call, even after a failed build.
  resetEngine(dir->path());
  return buildError();
}

// Call useSearchSample() first, because until then the pointer is empty.
const std::string &searchSampleFolder() { return sampleDir()->path(); }

std::string searchRecord(const std::vector<std::pair<int, std::string>> &fields) {
  // The length stays PCSEARCHREC_LEN only while each field's offset plus its size fits inside the
  // record. Where fields overlap, later ones overwrite earlier ones.
  std::string rec(PCSEARCHREC_LEN, '\0');
  rec.replace(0, 4, "0546");
  for (const auto &f : fields) rec.replace(static_cast<size_t>(f.first), f.second.size(), f.second);
  return rec;
}

std::vector<std::string> collectMatches(unsigned long flags, int steps) {
  std::vector<std::string> out;
  for (int i = 0; i < steps; i++) {
    // A fresh location record on each step, so nothing from the previous match carries over.
    std::string loc(PCLOCREC_LEN, '\0');
    loc.replace(0, 4, "1419");
    const long r = GetMatch(&loc[0], flags);
    // A negative answer ends the search without the "..." marker. A zero answer skips the step but
    // still counts against steps.
    if (r < 0) return out;
    if (r == 0) continue;
    std::string postcode = loc.substr(LOC_POSTCODE_OFF, LOC_POSTCODE_W);
    postcode.erase(postcode.find_last_not_of(' ') + 1);
    const int count = std::atoi(loc.substr(LOC_DELIVERYPOINTS_OFF, LOC_DELIVERYPOINTS_W).c_str());
    std::string text = postcode + "/" + std::to_string(r) + ":";
    std::string sep;
    // Asks for each delivery point from 1 to count. With r 2, count 3 and GetAddress answering 1
    // for points 1 and 3 only, the entry is "OX1 1AB/2:1,3".
    for (int j = 1; j <= count; j++) {
      std::string addr(PCADDRREC_LEN, '\0');
      addr.replace(0, 4, "0662");
      if (GetAddress(&addr[0], static_cast<unsigned long>(j)) == 1) {
        text += sep + std::to_string(j);
        sep = ",";
      }
    }
    out.push_back(text);
  }
  // Reached only when every step ran without a negative answer. With steps of 0 or less, the
  // result is just "...".
  out.push_back("...");
  return out;
}
