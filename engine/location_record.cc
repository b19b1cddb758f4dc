// Location record filler, the local-authority table and the census
// descriptions.  Every field is written through the bounded field helpers
// or by a list read-out of exactly the field's width.
#include "location_record.h"

#include <cstring>

#include "capitalise.h"
#include "field_splitter.h"
#include "fixed_field.h"
#include "sector_decoder.h"
#include "text_stream.h"
#include "text_utils.h"
#include "value_lists.h"

extern "C" {

// Local-authority names, each row a code in its leading characters followed by the name.
// Two-letter codes are stored after two blanks ("  AA"), district codes as four characters
// ("09UC"), and the last group as three characters and a blank ("95A "). getLaua compares exactly
// the key's width of each row and copies the rest of the row as the name. The empty final row ends
// its scan, so it must stay last; the array's extra row is there for it.
const char *const laua[TVX_LAUA_ROWS + 1] = {
    "  AACity of London",
    "  ABBarking and Dagenham",
    "  ACBarnet",
    "  ADBexley",
    "  AEBrent",
    "  AFBromley",
    "  AGCamden",
    "  AHCroydon",
    "  AJEaling",
    "  AKEnfield",
    "  ALGreenwich",
    "  AMHackney",
    "  ANHammersmith and Fulham",
    "  APHaringey",
    "  AQHarrow",
    "  ARHavering",
    "  ASHillingdon",
    "  ATHounslow",
    "  AUIslington",
    "  AWKensington and Chelsea",
    "  AXKingston upon Thames",
    "  AYLambeth",
    "  AZLewisham",
    "  BAMerton",
    "  BBNewham",
    "  BCRedbridge",
    "  BDRichmond upon Thames",
    "  BESouthwark",
    "  BFSutton",
    "  BGTower Hamlets",
    "  BHWaltham Forest",
    "  BJWandsworth",
    "  BKWestminster",
    "  BLBolton",
    "  BMBury",
    "  BNManchester",
    "  BPOldham",
    "  BQRochdale",
    "  BRSalford",
    "  BSStockport",
    "  BTTameside",
    "  BUTrafford",
    "  BWWigan",
    "  BXKnowsley",
    "  BYLiverpool",
    "  BZSt. Helens",
    "  CASefton",
    "  CBWirral",
    "  CCBarnsley",
    "  CEDoncaster",
    "  CFRotherham",
    "  CGSheffield",
    "  CHGateshead",
    "  CJNewcastle upon Tyne",
    "  CKNorth Tyneside",
    "  CLSouth Tyneside",
    "  CMSunderland",
    "  CNBirmingham",
    "  CQCoventry",
    "  CRDudley",
    "  CSSandwell",
    "  CTSolihull",
    "  CUWalsall",
    "  CWWolverhampton",
    "  CXBradford",
    "  CYCalderdale",
    "  CZKirklees",
    "  DALeeds",
    "  DBWakefield",
    "  HABath and North East Somerset",
    "  EXBlackburn with Darwen",
    "  EYBlackpool",
    "  HNBournemouth",
    "  MABracknell Forest",
    "  MLBrighton and Hove",
    "  HBBristol, City of",
    "  EHDarlington",
    "  FKDerby",
    "  FBEast Riding of Yorkshire",
    "  ETHalton",
    "  EBHartlepool",
    "  GACounty of Herefordshire",
    "  MWIsle of Wight",
    "  FAKingston upon Hull, City of",
    "  FNLeicester",
    "  KALuton",
    "  LCMedway",
    "  ECMiddlesbrough",
    "  MGMilton Keynes",
    "  FCNorth East Lincolnshire",
    "  FDNorth Lincolnshire",
    "  HCNorth Somerset",
    "  FYNottingham",
    "  JAPeterborough",
    "  HGPlymouth",
    "  HPPoole",
    "  MRPortsmouth",
    "  MCReading",
    "  EERedcar and Cleveland",
    "  FPRutland",
    "  MDSlough",
    "  MSSouthampton",
    "  KFSouthend-on-Sea",
    "  HDSouth Gloucestershire",
    "  EFStockton-on-Tees",
    "  GLStoke-on-Trent",
    "  GFTelford and Wrekin",
    "  HXSwindon",
    "  KGThurrock",
    "  HHTorbay",
    "  EUWarrington",
    "  MBWest Berkshire",
    "  MEWindsor and Maidenhead",
    "  MFWokingham",
    "  FFYork",
    "  NAAnglesey, Isle of",
    "  PLBlaenau Gwent",
    "  PBBridgend",
    "  NCGwynedd",
    "  PKCaerphilly",
    "  PTCardiff",
    "  NUCarmarthenshire",
    "  NQCeredigion",
    "  NEConwy",
    "  NGDenbighshire",
    "  NJFlintshire",
    "  PHMerthyr Tydfil",
    "  PPMonmouthshire",
    "  NZNeath Port Talbot",
    "  PRNewport",
    "  NSPembrokeshire",
    "  NNPowys",
    "  PFRhondda, Cynon, Taff",
    "  NXSwansea",
    "  PDThe Vale of Glamorgan",
    "  PMTorfaen",
    "  NLWrexham",
    "  QAAberdeen City",
    "  QBAberdeenshire",
    "  QCAngus",
    "  QDArgyll and Bute",
    "  QEScottish Borders, The",
    "  QFClackmannanshire",
    "  QGWest Dunbartonshire",
    "  QHDumfries and Galloway",
    "  QJDundee City",
    "  QKEast Ayrshire",
    "  QLEast Dunbartonshire",
    "  QMEast Lothian",
    "  QNEast Renfrewshire",
    "  QPCity of Edinburgh",
    "  QQFalkirk",
    "  QRFife",
    "  QSGlasgow City",
    "  QTHighland",
    "  QUInverclyde",
    "  QWMidlothian",
    "  QXMoray",
    "  QYNorth Ayrshire",
    "  QZNorth Lanarkshire",
    "  RAOrkney Islands",
    "  RBPerth and Kinross",
    "  RCRenfrewshire",
    "  RDShetland Islands",
    "  RESouth Ayrshire",
    "  RFSouth Lanarkshire",
    "  RGStirling",
    "  RHWest Lothian",
    "  RJEilean Siar",
    "09UCMid Bedfordshire",
    "09UDBedford",
    "09UESouth Bedfordshire",
    "11UBAylesbury Vale",
    "11UCChiltern",
    "11UESouth Bucks",
    "11UFWycombe",
    "12UBCambridge",
    "12UCEast Cambridgeshire",
    "12UDFenland",
    "12UEHuntingdonshire",
    "12UGSouth Cambridgeshire",
    "13UBChester",
    "13UCCongleton",
    "13UDCrewe and Nantwich",
    "13UEEllesmere Port and Neston",
    "13UGMacclesfield",
    "13UHVale Royal",
    "15UBCaradon",
    "15UCCarrick",
    "15UDKerrier",
    "15UENorth Cornwall",
    "15UFPenwith",
    "15UGRestormel",
    "15UHIsles of Scilly",
    "16UBAllerdale",
    "16UCBarrow-in-Furness",
    "16UDCarlisle",
    "16UECopeland",
    "16UFEden",
    "16UGSouth Lakeland",
    "17UBAmber Valley",
    "17UCBolsover",
    "17UDChesterfield",
    "17UFDerbyshire Dales",
    "17UGErewash",
    "17UHHigh Peak",
    "17UJNorth East Derbyshire",
    "17UKSouth Derbyshire",
    "18UBEast Devon",
    "18UCExeter",
    "18UDMid Devon",
    "18UENorth Devon",
    "18UGSouth Hams",
    "18UHTeignbridge",
    "18UKTorridge",
    "18ULWest Devon",
    "19UCChristchurch",
    "19UDEast Dorset",
    "19UENorth Dorset",
    "19UGPurbeck",
    "19UHWest Dorset",
    "19UJWeymouth and Portland",
    "20UBChester-le-Street",
    "20UDDerwentside",
    "20UEDurham",
    "20UFEasington",
    "20UGSedgefield",
    "20UHTeesdale",
    "20UJWear Valley",
    "21UCEastbourne",
    "21UDHastings",
    "21UFLewes",
    "21UGRother",
    "21UHWealden",
    "22UBBasildon",
    "22UCBraintree",
    "22UDBrentwood",
    "22UECastle Point",
    "22UFChelmsford",
    "22UGColchester",
    "22UHEpping Forest",
    "22UJHarlow",
    "22UKMaldon",
    "22ULRochford",
    "22UNTendring",
    "22UQUttlesford",
    "23UBCheltenham",
    "23UCCotswold",
    "23UDForest of Dean",
    "23UEGloucester",
    "23UFStroud",
    "23UGTewkesbury",
    "24UBBasingstoke and Deane",
    "24UCEast Hampshire",
    "24UDEastleigh",
    "24UEFareham",
    "24UFGosport",
    "24UGHart",
    "24UHHavant",
    "24UJNew Forest",
    "24ULRushmoor",
    "24UNTest Valley",
    "24UPWinchester",
    "26UBBroxbourne",
    "26UCDacorum",
    "26UDEast Hertfordshire",
    "26UEHertsmere",
    "26UFNorth Hertfordshire",
    "26UGSt. Albans",
    "26UHStevenage",
    "26UJThree Rivers",
    "26UKWatford",
    "26ULWelwyn Hatfield",
    "29UBAshford",
    "29UCCanterbury",
    "29UDDartford",
    "29UEDover",
    "29UGGravesham",
    "29UHMaidstone",
    "29UKSevenoaks",
    "29ULShepway",
    "29UMSwale",
    "29UNThanet",
    "29UPTonbridge and Malling",
    "29UQTunbridge Wells",
    "30UDBurnley",
    "30UEChorley",
    "30UFFylde",
    "30UGHyndburn",
    "30UHLancaster",
    "30UJPendle",
    "30UKPreston",
    "30ULRibble Valley",
    "30UMRossendale",
    "30UNSouth Ribble",
    "30UPWest Lancashire",
    "30UQWyre",
    "31UBBlaby",
    "31UCCharnwood",
    "31UDHarborough",
    "31UEHinckley and Bosworth",
    "31UGMelton",
    "31UHNorth West Leicestershire",
    "31UJOadby and Wigston",
    "32UBBoston",
    "32UCEast Lindsey",
    "32UDLincoln",
    "32UENorth Kesteven",
    "32UFSouth Holland",
    "32UGSouth Kesteven",
    "32UHWest Lindsey",
    "33UBBreckland",
    "33UCBroadland",
    "33UDGreat Yarmouth",
    "33UEKing's Lynn and West Norfolk",
    "33UFNorth Norfolk",
    "33UGNorwich",
    "33UHSouth Norfolk",
    "34UBCorby",
    "34UCDaventry",
    "34UDEast Northamptonshire",
    "34UEKettering",
    "34UFNorthampton",
    "34UGSouth Northamptonshire",
    "34UHWellingborough",
    "35UBAlnwick",
    "35UCBerwick-upon-Tweed",
    "35UDBlyth Valley",
    "35UECastle Morpeth",
    "35UFTynedale",
    "35UGWansbeck",
    "36UBCraven",
    "36UCHambleton",
    "36UDHarrogate",
    "36UERichmondshire",
    "36UFRyedale",
    "36UGScarborough",
    "36UHSelby",
    "37UBAshfield",
    "37UCBassetlaw",
    "37UDBroxtowe",
    "37UEGedling",
    "37UFMansfield",
    "37UGNewark and Sherwood",
    "37UJRushcliffe",
    "38UBCherwell",
    "38UCOxford",
    "38UDSouth Oxfordshire",
    "38UEVale of White Horse",
    "38UFWest Oxfordshire",
    "39UBBridgnorth",
    "39UCNorth Shropshire",
    "39UDOswestry",
    "39UEShrewsbury and Atcham",
    "39UFSouth Shropshire",
    "40UBMendip",
    "40UCSedgemoor",
    "40UDSouth Somerset",
    "40UETaunton Deane",
    "40UFWest Somerset",
    "41UBCannock Chase",
    "41UCEast Staffordshire",
    "41UDLichfield",
    "41UENewcastle-under-Lyme",
    "41UFSouth Staffordshire",
    "41UGStafford",
    "41UHStaffordshire Moorlands",
    "41UKTamworth",
    "42UBBabergh",
    "42UCForest Heath",
    "42UDIpswich",
    "42UEMid Suffolk",
    "42UFSt. Edmundsbury",
    "42UGSuffolk Coastal",
    "42UHWaveney",
    "43UBElmbridge",
    "43UCEpsom and Ewell",
    "43UDGuildford",
    "43UEMole Valley",
    "43UFReigate and Banstead",
    "43UGRunnymede",
    "43UHSpelthorne",
    "43UJSurrey Heath",
    "43UKTandridge",
    "43ULWaverley",
    "43UMWoking",
    "44UBNorth Warwickshire",
    "44UCNuneaton and Bedworth",
    "44UDRugby",
    "44UEStratford-on-Avon",
    "44UFWarwick",
    "45UBAdur",
    "45UCArun",
    "45UDChichester",
    "45UECrawley",
    "45UFHorsham",
    "45UGMid Sussex",
    "45UHWorthing",
    "46UBKennet",
    "46UCNorth Wiltshire",
    "46UDSalisbury",
    "46UFWest Wiltshire",
    "47UBBromsgrove",
    "47UCMalvern Hills",
    "47UDRedditch",
    "47UEWorcester",
    "47UFWychavon",
    "47UGWyre Forest",
    "95A Londonderry",
    "95B Limavady",
    "95C Coleraine",
    "95D Ballymoney",
    "95E Moyle",
    "95F Larne",
    "95G Ballymena",
    "95H Magherafelt",
    "95I Cookstown",
    "95J Strabane",
    "95K Omagh",
    "95L Fermanagh",
    "95M Dungannon",
    "95N Craigavon",
    "95O Armagh",
    "95P Newry and Mourne",
    "95Q Banbridge",
    "95R Down",
    "95S Lisburn",
    "95T Antrim",
    "95U Newtownabbey",
    "95V Carrickfergus",
    "95W North-Down",
    "95X Ards",
    "95Y Castlereagh",
    "95Z Belfast",
    "",
};

}  // extern "C"

namespace {

// Data position of a pclocrec field in the location buffer.
char *locField(LookupContext *ctx, int recordOffset) {
  // Record offsets count REC_VLI_WIDTH leading characters that the buffer does not hold, so record
  // offset REC_VLI_WIDTH is buffer position 0. An offset passed here must be at least
  // REC_VLI_WIDTH.
  return ctx->locationBuffer + (recordOffset - REC_VLI_WIDTH);
}

char *addrField(LookupContext *ctx, int recordOffset) {
  // The same mapping, for the address record's buffer.
  return ctx->addressBuffer + (recordOffset - REC_VLI_WIDTH);
}

// Where the census fields of a record lie in its buffer.
struct CensusFields {
  // Pointers into one record's buffer, not copies: writing through them fills that record's
  // fields.
  char *code, *affluence, *lifestage, *additional, *label;
};

CensusFields censusFields(int which, LookupContext *ctx) {
  // A `which` of 0 picks the location record's fields; any other value picks the address record's.
  if (which == 0)
    return {locField(ctx, LOC_CENSUSCODE_OFF), locField(ctx, LOC_AFFLUENCE_OFF),
            locField(ctx, LOC_LIFESTAGE_OFF), locField(ctx, LOC_ADDITIONALCENSUSINFO_OFF),
            locField(ctx, LOC_CENSUSLABEL_OFF)};
  return {addrField(ctx, ADDR_CENSUSCODE_OFF), addrField(ctx, ADDR_AFFLUENCE_OFF),
          addrField(ctx, ADDR_LIFESTAGE_OFF), addrField(ctx, ADDR_ADDITIONALCENSUSINFO_OFF),
          addrField(ctx, ADDR_CENSUSLABEL_OFF)};
}

constexpr bool sameWidth(int a, int b) { return a == b; }
// blankDescriptions and the describe step use the LOC_ widths for both records, which is right
// only while the two sets of widths agree. A width changed in one record alone stops the build
// here.
static_assert(sameWidth(LOC_AFFLUENCE_W, ADDR_AFFLUENCE_W) &&
                  sameWidth(LOC_LIFESTAGE_W, ADDR_LIFESTAGE_W) &&
                  sameWidth(LOC_ADDITIONALCENSUSINFO_W, ADDR_ADDITIONALCENSUSINFO_W) &&
                  sameWidth(LOC_CENSUSLABEL_W, ADDR_CENSUSLABEL_W) &&
                  sameWidth(LOC_CENSUSCODE_W, ADDR_CENSUSCODE_W),
              "the census fields have one width in both records");

// The census code itself is left alone; only the four descriptions become blanks.
void blankDescriptions(const CensusFields &f) {
  tvx::blankField(f.affluence, LOC_AFFLUENCE_W);
  tvx::blankField(f.lifestage, LOC_LIFESTAGE_W);
  tvx::blankField(f.additional, LOC_ADDITIONALCENSUSINFO_W);
  tvx::blankField(f.label, LOC_CENSUSLABEL_W);
}

const char *censusText(const LookupContext *ctx) {
  const IndexDirectory *dir = ctx->index;
  // No directory, no text or a zero length all count as no census text, and callers then write no
  // descriptions.
  if (!dir || !dir->censusText || dir->censusTextLength == 0) return nullptr;
  return dir->censusText;
}

// The value list in the given slot of the decoded sector.
PcContext *list(SectorData *sector, int slot) { return &sector->valueLists[slot]; }

// Entry `i` of list `slot` into the buffer at `out` (the list's width).
void readOut(char *out, SectorData *sector, int slot, long i, LookupContext *ctx) {
  // The list's own width decides how many characters land at out, so out must have room for that
  // width.
  getPcContextItem(out, i, list(sector, slot), ctx);
}

// deliverypoints ("%d" left-aligned in 3, a large user's 0 written as 1)
// and usertype ('L' for a large user).
void fillDeliveryPoints(int count, LookupContext *ctx) {
  char *dp = locField(ctx, LOC_DELIVERYPOINTS_OFF);
  // A left-aligned count of 0 has '0' as its first character, and a positive count starts with a
  // nonzero digit, so dp[0] alone tells the zero case. For example, 0 becomes "1" with usertype
  // 'L', while 12 stays "12" with usertype blank.
  tvx::putNumberLeft(dp, LOC_DELIVERYPOINTS_W, count);
  char *type = locField(ctx, LOC_USERTYPE_OFF);
  *type = ' ';
  if (dp[0] == '0') {
    dp[0] = '1';
    *type = 'L';
  }
}

// The row's address block in block C and its extra block in block E.
void noteAddressRange(SectorData *sector, int row, LookupContext *ctx) {
  uint64_t *range = ctx->addressRange;
  // All four are cleared first, so a sector lacking either offset table reports a zero range
  // rather than the previous row's.
  range[TVX_RANGE_OFFSET] = range[TVX_RANGE_LENGTH] = 0;
  range[TVX_RANGE_EXTRA_OFFSET] = range[TVX_RANGE_EXTRA_LENGTH] = 0;
  if (sector->addressOffsets) {
    // Table 0 belongs to block C and table 1 to block E. A row's block runs from its own offset to
    // the next row's, so offsets 300 and 420 give offset 300 and length 120. A next offset below
    // the row's own gives length 0.
    const uint64_t from = sectorAddressOffset(sector, 0, row);
    const uint64_t to = sectorAddressOffset(sector, 0, row + 1);
    range[TVX_RANGE_OFFSET] = from;
    range[TVX_RANGE_LENGTH] = to >= from ? to - from : 0;
  }
  if (sector->extraAddressOffsets) {
    const uint64_t from = sectorAddressOffset(sector, 1, row);
    const uint64_t to = sectorAddressOffset(sector, 1, row + 1);
    range[TVX_RANGE_EXTRA_OFFSET] = from;
    range[TVX_RANGE_EXTRA_LENGTH] = to >= from ? to - from : 0;
  }
}

// The current row of the decoded sector, or -1 when there is none.
int currentRow(LookupContext *ctx) {
  SectorData *sector = ctx->sector;
  // A sector that is not decoded (negative loadedOffset), or a current row at or past its record
  // count, leaves no row to fill from.
  if (!sector || sector->loadedOffset < 0) return -1;
  const int row = ctx->row[TVX_ROW_CURRENT];
  return row < sector->recordCount ? row : -1;
}

// The parts every fill shares: the row's list entries, its address range
// and its delivery points.
void noteRow(SectorData *sector, int row, LookupContext *ctx) {
  // The row's index into each value list is kept in ctx->row, so the read-outs that follow use the
  // same entries.
  uint16_t *r = ctx->row;
  r[TVX_ROW_STREET] = sectorColumn(sector, COL_STREET, row);
  r[TVX_ROW_LOCALITY] = sectorColumn(sector, COL_LOCALITY, row);
  r[TVX_ROW_WARD] = sectorColumn(sector, COL_WARD, row);
  r[TVX_ROW_NHS] = sectorColumn(sector, COL_NHS, row);
  r[TVX_ROW_CONSTITUENCY] = sectorColumn(sector, COL_CONSTITUENCY, row);
  r[TVX_ROW_TVREGION] = sectorColumn(sector, COL_TV_REGION, row);
  r[TVX_ROW_CENSUS] = sectorColumn(sector, COL_CENSUS, row);
  r[TVX_ROW_PCT] = sectorColumn(sector, COL_PCT, row);
  r[TVX_ROW_EER] = sectorColumn(sector, COL_EER, row);
  r[TVX_ROW_URBANRURAL] = sectorColumn(sector, COL_URBAN_RURAL, row);
  r[TVX_ROW_LEA] = sectorColumn(sector, COL_LEA, row);
  r[TVX_ROW_LAUA] = sectorColumn(sector, COL_LAUA, row);
  r[TVX_ROW_WARDCODE9] = sectorColumn(sector, COL_WARD_CODE9, row);
  r[TVX_ROW_PCTCODE9] = sectorColumn(sector, COL_PCT_CODE9, row);
  r[TVX_ROW_CONSTITUENCYCODE9] = sectorColumn(sector, COL_CONSTITUENCY_CODE9, row);
  r[TVX_ROW_EERCODE9] = sectorColumn(sector, COL_EER_CODE9, row);
  r[TVX_ROW_AUTHORITYCODE9] = sectorColumn(sector, COL_AUTHORITY_CODE9, row);
  r[TVX_ROW_SUBCOUNTRY] = sectorColumn(sector, COL_SUB_COUNTRY, row);
  noteAddressRange(sector, row, ctx);
  // Stored on the sector as well; the fills in this file read the column afresh themselves.
  sector->currentDeliveryPoints = sectorColumn(sector, COL_DELIVERY_POINTS, row);
}

// The row's grid entry, decoded by the sector decoder on first read.
const GridEntry *gridEntry(SectorData *sector, int row) { return sectorGridEntry(sector, row); }

}  // namespace

extern "C" {

void getLaua(const char *code, char *out, LookupContext *) {
  // The key is the code's width taken from the start of the given text and is not terminated. A
  // code starting "00" is matched against the two-blank rows: with a four-character key, a ward
  // code beginning "00AA" finds "  AACity of London".
  char key[LOC_LAUACODE_W];
  std::memcpy(key, code, sizeof key);
  if (key[0] == '0' && key[1] == '0') key[0] = key[1] = ' ';
  // The first match wins; with no match, out is left as the caller set it.
  for (int i = 0; laua[i][0]; i++) {
    if (std::memcmp(laua[i], key, sizeof key) == 0) {
      // The name is the rest of the row, copied with a terminator into room of TVX_LAUA_NAME
      // characters plus the terminator.
      tvx::copyTerminated(out, TVX_LAUA_NAME + 1, laua[i] + sizeof key);
      return;
    }
  }
}

void getCensusCodeDescriptions(int which, LookupContext *ctx) {
  const char *text = censusText(ctx);
  if (!text) return;
  CensusFields f = censusFields(which, ctx);
  // Room for up to TVX_CENSUS_KEY code characters, the '~' and the terminator.
  char key[TVX_CENSUS_KEY + 2];
  int n = 0;
  // The code stops at TVX_CENSUS_KEY characters or at a terminator, so a code ended early by
  // getCensusCodeAndDescriptions yields a shorter key.
  while (n < TVX_CENSUS_KEY && f.code[n]) {
    key[n] = f.code[n];
    n++;
  }
  key[n++] = '~';
  key[n] = '\0';
  // An empty code gives the key "~". It is not searched for, and the code and all four
  // descriptions become blanks.
  if (key[0] == '~') {
    tvx::blankField(f.code, LOC_CENSUSCODE_W);
    blankDescriptions(f);
    return;
  }
  // The split starts where the text first holds the code followed by '~'. No match gives a count
  // of 0, so every description is padded.
  const char *found = std::strstr(text, key);
  const int count = found ? csvSplitLine(found, '~', '"') : 0;
  // Descriptions whose field is missing keep their text, blank-padded (a
  // field that is written is blank-padded already).
  auto describe = [&](char *field, int width, int index) {
    // csvFields is filled by csvSplitLine, and field 0 is the code, so the descriptions sit at
    // indexes 1 to 4. A split into three fields, for example, fills affluence and lifestage and
    // pads the other two.
    if (count > index)
      tvx::putField(field, static_cast<size_t>(width), csvFields[index]);
    else
      Pad(field, width);
  };
  describe(f.affluence, LOC_AFFLUENCE_W, 1);
  describe(f.lifestage, LOC_LIFESTAGE_W, 2);
  describe(f.additional, LOC_ADDITIONALCENSUSINFO_W, 3);
  describe(f.label, LOC_CENSUSLABEL_W, 4);
}

void getCensusCodeAndDescriptions(long k, LookupContext *ctx) {
  // The address record's census fields.
  CensusFields f = censusFields(1, ctx);
  // Without census text, or without a code, the fields are blanks (never
  // the zero bytes of a fresh buffer).  No code (k = 0, as for every
  // address) finds no description either.
  static_assert(ADDR_CENSUSLABEL_OFF == ADDR_CENSUSCODE_OFF + ADDR_CENSUSCODE_W &&
                    ADDR_AFFLUENCE_OFF == ADDR_CENSUSLABEL_OFF + ADDR_CENSUSLABEL_W &&
                    ADDR_LIFESTAGE_OFF == ADDR_AFFLUENCE_OFF + ADDR_AFFLUENCE_W &&
                    ADDR_ADDITIONALCENSUSINFO_OFF == ADDR_LIFESTAGE_OFF + ADDR_LIFESTAGE_W,
                "the census fields of the address record lie side by side");
  // One blanking covers the code and all four descriptions, which the static_assert shows lie side
  // by side from the code onward.
  tvx::blankField(f.code, ADDR_ADDITIONALCENSUSINFO_OFF + ADDR_ADDITIONALCENSUSINFO_W -
                              ADDR_CENSUSCODE_OFF);
  const char *text = censusText(ctx);
  if (!text || k <= 0) return;
  // The code is the start of line k (counted from 0); a k beyond the
  // text's lines gives no code.
  const char *line = text;
  // Each pass steps past one newline, so for k = 2 the code is read from the start of the third
  // line. When the text runs out of newlines first, line becomes null and the loop ends.
  for (long i = 0; i < k && line; i++) {
    line = std::strchr(line, '\n');
    if (line) line++;
  }
  if (!line || !*line) {
    // A terminator in the first character makes the next step's key "~", which blanks the code and
    // the descriptions.
    f.code[0] = '\0';
  } else {
    int n = 0;
    while (n < ADDR_CENSUSCODE_W && line[n] && line[n] != '\n') {
      f.code[n] = line[n];
      n++;
    }
    // A code shorter than the field is terminated so that getCensusCodeDescriptions builds its key
    // from exactly these characters.
    if (n < ADDR_CENSUSCODE_W) f.code[n] = '\0';
  }
  getCensusCodeDescriptions(1, ctx);
  // Pad turns the terminator and what follows it into blanks, so the delivered code is
  // blank-padded.
  Pad(f.code, ADDR_CENSUSCODE_W);
}

long GetLocationInfo(long length, LookupContext *ctx) {
  ReadString(nullptr, 0, &ctx->streamPos, &ctx->pending);
  const int row = currentRow(ctx);
  // With no current row, nothing is written and the result is still 0.
  if (row < 0) return 0;
  SectorData *s = ctx->sector;
  noteRow(s, row, ctx);
  const uint16_t *r = ctx->row;
  const long street = r[TVX_ROW_STREET], locality = r[TVX_ROW_LOCALITY];
  // A length past TVX_BASIC_LOCATION_LENGTH asks for the full record. Anything else gets only the
  // basic fields, the delivery points and the two type characters.
  const bool full = length > TVX_BASIC_LOCATION_LENGTH;

  readOut(locField(ctx, LOC_DEPSTREET_OFF), s, PC_DEPSTREET, street, ctx);
  readOut(locField(ctx, LOC_STREET_OFF), s, PC_STREET, street, ctx);
  readOut(locField(ctx, LOC_DBLDEPLOC_OFF), s, PC_DBLDEPLOC, locality, ctx);
  readOut(locField(ctx, LOC_DEPLOC_OFF), s, PC_DEPLOC, locality, ctx);
  readOut(locField(ctx, LOC_TOWN_OFF), s, PC_TOWN, locality, ctx);
  readOut(locField(ctx, LOC_COUNTYSOURCE_OFF), s, PC_COUNTY, locality, ctx);
  readOut(locField(ctx, LOC_COUNTYABBR_OFF), s, PC_COUNTYABBR, locality, ctx);
  // The mailsort list is read at entry 0, not by the row's street or locality.
  readOut(locField(ctx, LOC_MAILSORT_OFF), s, PC_MAILSORT, 0, ctx);
  readOut(locField(ctx, LOC_STDCODE_OFF), s, PC_STDCODE, locality, ctx);

  // Only a full record has grid fields: a basic one leaves the row's grid
  // entry undecoded.
  const GridEntry *grid = full ? gridEntry(s, row) : nullptr;
  if (full) {
    // grid is not null here, since it is null only when full is false.
    tvx::putField(locField(ctx, LOC_GRIDE_OFF), LOC_GRIDE_W, grid->easting);
    tvx::putField(locField(ctx, LOC_GRIDN_OFF), LOC_GRIDN_W, grid->northing);
    readOut(locField(ctx, LOC_WARDCODE_OFF), s, PC_WARD, r[TVX_ROW_WARD], ctx);
    readOut(locField(ctx, LOC_NHSCODE_OFF), s, PC_NHS, r[TVX_ROW_NHS], ctx);
    readOut(locField(ctx, LOC_NHSREGIONCODE_OFF), s, PC_NHSREGION, r[TVX_ROW_NHS], ctx);
  }
  // Delivery points are filled for basic and full records alike, between the two full-only groups.
  fillDeliveryPoints(sectorColumn(s, COL_DELIVERY_POINTS, row), ctx);
  if (full) {
    readOut(locField(ctx, LOC_CONSTITUENCY_OFF), s, PC_CONSTITUENCY, r[TVX_ROW_CONSTITUENCY], ctx);
    readOut(locField(ctx, LOC_TVREGION_OFF), s, PC_TVREGION, r[TVX_ROW_TVREGION], ctx);

    // laua and lauacode: from the sector's own local-authority list when it
    // has one, else the table entry of the ward code's first 4 characters
    // (and no code).
    char *lauaName = locField(ctx, LOC_LAUA_OFF);
    char *lauaCode = locField(ctx, LOC_LAUACODE_OFF);
    // When lauaFromData is set, the list entry holds the code and then the name, and each is
    // copied into its own field by width.
    if (ctx->lauaFromData) {
      char entry[LOC_LAUACODE_W + LOC_LAUA_W];
      readOut(entry, s, PC_LAUA, r[TVX_ROW_LAUA], ctx);
      tvx::putField(lauaName, LOC_LAUA_W, entry + LOC_LAUACODE_W, LOC_LAUA_W);
      tvx::putField(lauaCode, LOC_LAUACODE_W, entry, LOC_LAUACODE_W);
    } else {
      char name[TVX_LAUA_NAME + 1] = "";
      // getLaua reads the ward code already written earlier in this full branch, so that read-out
      // must come first. With no table match, the name stays empty.
      getLaua(locField(ctx, LOC_WARDCODE_OFF), name, ctx);
      tvx::putField(lauaName, LOC_LAUA_W, name);
      tvx::blankField(lauaCode, LOC_LAUACODE_W);
    }

    readOut(locField(ctx, LOC_TRADCOUNTY_OFF), s, PC_TRADCOUNTY, locality, ctx);
    readOut(locField(ctx, LOC_ADMINCOUNTY_OFF), s, PC_ADMINCOUNTY, locality, ctx);
    // The census code must be in place before getCensusCodeDescriptions builds its key from it.
    readOut(locField(ctx, LOC_CENSUSCODE_OFF), s, PC_CENSUSCODE, r[TVX_ROW_CENSUS], ctx);
    // affluence, lifestage, additionalcensusinfo and censuslabel: blanks,
    // then whatever the census text says of the code.
    blankDescriptions(censusFields(0, ctx));
    getCensusCodeDescriptions(0, ctx);
  }
  *locField(ctx, LOC_OCCUPANCYTYPE_OFF) =
      static_cast<char>('0' + sectorColumn(s, COL_OCCUPANCY_TYPE, row));
  *locField(ctx, LOC_ADDRESSTYPE_OFF) = static_cast<char>('0' + sectorColumn(s, COL_ADDRESS_TYPE, row));
  // A basic record stops here. Everything below reads grid, which is null for a basic record.
  if (!full) return 0;

  readOut(locField(ctx, LOC_PCTCODE_OFF), s, PC_PCT, r[TVX_ROW_PCT], ctx);
  readOut(locField(ctx, LOC_EERCODE_OFF), s, PC_EER, r[TVX_ROW_EER], ctx);
  readOut(locField(ctx, LOC_URBANRURALCODE_OFF), s, PC_URBANRURAL, r[TVX_ROW_URBANRURAL], ctx);
  readOut(locField(ctx, LOC_LEACODE_OFF), s, PC_LEA, r[TVX_ROW_LEA], ctx);
  // A sector without latitude/longitude text leaves empty grid entries:
  // the fields become blanks.
  tvx::putField(locField(ctx, LOC_LATITUDE_OFF), LOC_LATITUDE_W, grid->latitude);
  tvx::putField(locField(ctx, LOC_LONGITUDE_OFF), LOC_LONGITUDE_W, grid->longitude);
  // The SOA lists are indexed by the row itself rather than a stored list index. Without an SOA
  // file, the two fields are blanks.
  if (ctx->dataset && ctx->dataset->hasSoa) {
    readOut(locField(ctx, LOC_SOALOWER_OFF), s, PC_SOALOWER, row, ctx);
    readOut(locField(ctx, LOC_SOAMIDDLE_OFF), s, PC_SOAMIDDLE, row, ctx);
  } else {
    tvx::blankField(locField(ctx, LOC_SOALOWER_OFF), LOC_SOALOWER_W);
    tvx::blankField(locField(ctx, LOC_SOAMIDDLE_OFF), LOC_SOAMIDDLE_W);
  }
  char *sixth = locField(ctx, LOC_GRIDE6THDIGIT_OFF);
  if (ctx->sixthDigitsInUse) {
    // The first two characters of "%02d": a leading zero below 10, the
    // sign and first digit of a negative value.
    const int v = sectorColumn(s, COL_SIXTH_DIGITS, row);
    // The magnitude is taken in unsigned arithmetic, so the most negative int does not overflow on
    // negation.
    unsigned lead = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    while (lead >= (v < 0 ? 10u : 100u)) lead /= 10;
    // Tracing the loop above: 7 gives "07"; 123 is cut to 12, giving "12"; -5 gives "-5"; -42 is
    // cut to 4, giving "-4". A negative value keeps one digit after its sign, a positive one keeps
    // two.
    sixth[0] = v < 0 ? '-' : static_cast<char>('0' + lead / 10);
    sixth[1] = static_cast<char>('0' + lead % 10);
  } else {
    // When sixth digits are not in use, the field is two blanks.
    sixth[0] = sixth[1] = ' ';
  }
  readOut(locField(ctx, LOC_WARDCODE9_OFF), s, PC_WARDCODE9, r[TVX_ROW_WARDCODE9], ctx);
  readOut(locField(ctx, LOC_PCTCODE9_OFF), s, PC_PCTCODE9, r[TVX_ROW_PCTCODE9], ctx);
  readOut(locField(ctx, LOC_CONSTITUENCYCODE9_OFF), s, PC_CONSTITUENCYCODE9,
          r[TVX_ROW_CONSTITUENCYCODE9], ctx);
  readOut(locField(ctx, LOC_EERCODE9_OFF), s, PC_EERCODE9, r[TVX_ROW_EERCODE9], ctx);
  readOut(locField(ctx, LOC_AUTHORITYCODE9_OFF), s, PC_AUTHORITYCODE9,
          r[TVX_ROW_AUTHORITYCODE9], ctx);
  readOut(locField(ctx, LOC_SUBCOUNTRYNAME_OFF), s, PC_SUBCOUNTRY, r[TVX_ROW_SUBCOUNTRY], ctx);
  Capitalise(locField(ctx, LOC_SUBCOUNTRYNAME_OFF), LOC_SUBCOUNTRYNAME_W);
  Capitalise(locField(ctx, LOC_DCCNAME_OFF), LOC_DCCNAME_W);
  return 0;
}

void GetSearchLocationFields(uint32_t typeMask, LookupContext *ctx) {
  const int row = currentRow(ctx);
  // As in GetLocationInfo, with no current row nothing is written.
  if (row < 0) return;
  SectorData *s = ctx->sector;
  noteRow(s, row, ctx);
  const long street = ctx->row[TVX_ROW_STREET], locality = ctx->row[TVX_ROW_LOCALITY];
  // Each type bit fills only its own group of fields. Fields of groups whose bit is clear keep
  // whatever the buffer held.
  if (typeMask & TVX_TYPES_LOCALITY) {
    readOut(locField(ctx, LOC_DEPLOC_OFF), s, PC_DEPLOC, locality, ctx);
    readOut(locField(ctx, LOC_DBLDEPLOC_OFF), s, PC_DBLDEPLOC, locality, ctx);
  }
  if (typeMask & TVX_TYPES_TOWN) readOut(locField(ctx, LOC_TOWN_OFF), s, PC_TOWN, locality, ctx);
  if (typeMask & TVX_TYPES_COUNTY) {
    readOut(locField(ctx, LOC_COUNTYSOURCE_OFF), s, PC_COUNTY, locality, ctx);
    readOut(locField(ctx, LOC_COUNTYABBR_OFF), s, PC_COUNTYABBR, locality, ctx);
    readOut(locField(ctx, LOC_TRADCOUNTY_OFF), s, PC_TRADCOUNTY, locality, ctx);
    readOut(locField(ctx, LOC_ADMINCOUNTY_OFF), s, PC_ADMINCOUNTY, locality, ctx);
  }
  if (typeMask & TVX_TYPES_STREET) {
    readOut(locField(ctx, LOC_STREET_OFF), s, PC_STREET, street, ctx);
    readOut(locField(ctx, LOC_DEPSTREET_OFF), s, PC_DEPSTREET, street, ctx);
  }
  // Delivery points and usertype are filled whatever the mask holds.
  fillDeliveryPoints(sectorColumn(s, COL_DELIVERY_POINTS, row), ctx);
}

}  // extern "C"
