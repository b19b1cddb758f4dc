// Record definitions and the length field (vli) of every record.
#include "records.h"
#include "tarvix.h"

#include <cctype>
#include <cstdio>
#include <cstring>

extern "C" {

// Four record layouts, each written as name{field,width;...} with commas between records. The
// widths of each record add up to its length in records.h; for pcaddrrec, 4 + 6 + 60 + ... + 200 =
// 662. The array holds RECORDDEFS_LEN + 1 bytes, so in C++ a longer literal fails to compile.
const char recorddefs[RECORDDEFS_LEN + 1] =
    "pclocrec{vli,4;postcode,8;depstreet,60;street,60;dbldeploc,35;deploc,35;town,30;"
    "countysource,1;county,30;countyabbr,20;mailsort,5;stdcode,8;gride,5;gridn,5;wardcode,6;"
    "wardname,50;nhscode,3;nhsname,50;nhsregioncode,3;nhsregion,40;deliverypoints,3;"
    "usertype,1;constituency,50;tvregion,30;laua,50;tradcounty,30;admincounty,30;"
    "censuscode,4;affluence,30;lifestage,100;additionalcensusinfo,200;occupancytype,1;"
    "addresstype,1;pctcode,3;pctname,50;eercode,2;eername,40;urbanruralcode,2;"
    "urbanruralname,60;leacode,3;leaname,50;latitude,7;longitude,7;soalower,9;soamiddle,9;"
    "lauacode,4;gride6thdigit,1;gridn6thdigit,1;wardcode9,9;pctcode9,9;constituencycode9,9;"
    "eercode9,9;authoritycode9,9;subcountryname,20;shacode,9;dcccode,9;dccname,50;"
    "censuslabel,50;},pcaddrrec{vli,4;pobox,6;organisation,60;department,60;number,4;"
    "subbuilding,60;building,60;mailcode,2;households,4;udprn,8;justbuilt,10;censuscode,4;"
    "censuslabel,50;affluence,30;lifestage,100;additionalcensusinfo,200;},pclocbasicrec{"
    "vli,4;postcode,8;depstreet,60;street,60;dbldeploc,35;deploc,35;town,30;countysource,1;"
    "county,30;countyabbr,20;deliverypoints,3;usertype,1;},pcsearchrec{vli,4;pcfrom,8;"
    "pcto,8;stdcode,8;org,60;building,60;depstreet,60;street,60;dbldeploc,60;deploc,60;"
    "town,60;county,60;justbuilt,20;gride,6;gridn,6;distance,6;}";

// Writes exactly four digits and no terminator, so 1419 becomes "1419". A total of 10000 or more
// keeps only its last four digits.
static void writeLengthText(char *out, unsigned total) {
  char tmp[8];
  std::snprintf(tmp, sizeof tmp, "%04u", total % 10000);
  std::memcpy(out, tmp, 4);
}

// Starts lastText at the full record's length text, so a record stating its full length takes
// getVli's first path.
static void setCache(VliCache *c, uint16_t full, uint16_t min) {
  c->fullLength = full;
  c->minLength = min;
  c->maxLength = full;
  writeLengthText(c->lastText, full + REC_VLI_WIDTH);
  c->lastLength = full;
}

void initializeVliCaches(VliData *vli) {
  if (vli->location.fullLength != 0) return;
  // The minimum for location records ends at usertype (462 - 4 = 458) and for address records at
  // mailcode (256 - 4 = 252). A search record has no shorter form.
  setCache(&vli->location, PCLOCREC_LEN - 4, LOC_USERTYPE_OFF + LOC_USERTYPE_W - 4);
  setCache(&vli->address, PCADDRREC_LEN - 4, ADDR_MAILCODE_OFF + ADDR_MAILCODE_W - 4);
  setCache(&vli->search, PCSEARCHREC_LEN - 4, PCSEARCHREC_LEN - 4);
}

uint16_t getVli(char **rec, VliCache *cache, VliData *all) {
  initializeVliCaches(all);
  char *p = *rec;
  if (std::memcmp(p, cache->lastText, 4) == 0) {
    *rec = p + 4;
    return cache->lastLength;
  }
  // "0000" asks for the full record: the field is rewritten in place, for example to "1419" for
  // pclocrec.
  if (std::memcmp(p, "0000", 4) == 0) {
    writeLengthText(p, cache->fullLength + REC_VLI_WIDTH);
    *rec = p + 4;
    return cache->fullLength;
  }
  // Without four digits there is no length field, so *rec stays put and only the minimum length is
  // used.
  for (int i = 0; i < 4; i++)
    if (!std::isdigit(static_cast<unsigned char>(p[i]))) return cache->minLength;
  int stated = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
  int n = stated - REC_VLI_WIDTH;
  // "0001".."0003" state less than the field itself: nothing to fill.
  if (n < 0) n = 0;
  // A length past the record is clamped and the field is rewritten: "9999" on pclocrec gives 1415
  // and "1419".
  if (n > cache->maxLength) {
    n = cache->maxLength;
    writeLengthText(p, cache->fullLength + REC_VLI_WIDTH);
  }
  // The copy is taken after any rewrite, so the cache holds the text now in the record together
  // with its clamped length.
  std::memcpy(cache->lastText, p, 4);
  cache->lastLength = static_cast<uint16_t>(n);
  *rec = p + 4;
  return static_cast<uint16_t>(n);
}

}  // extern "C"
