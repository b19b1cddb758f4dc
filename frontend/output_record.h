// The front end's output record: 44 text slots of 256 bytes, each holding a
// terminated text of at most 255 characters.  Slot i holds output field i
// in the order of the address document; slot 11 is spare (never filled,
// never written).
#ifndef TVX_OUTPUT_RECORD_H
#define TVX_OUTPUT_RECORD_H

#ifdef __cplusplus
extern "C" {
#endif

enum { OUTPUT_SLOTS = 44, OUTPUT_SLOT_SIZE = 256, OUTPUT_FIELDS = 43 };

typedef struct AddressOutputRecord {
  char slot[OUTPUT_SLOTS][OUTPUT_SLOT_SIZE];
} AddressOutputRecord;

enum OutputSlot {
  OUT_ORGANISATION = 0,
  OUT_PROPERTY,
  OUT_STREET,
  OUT_LOCALITY,
  OUT_TOWN,
  OUT_COUNTY,
  OUT_POSTCODE,
  OUT_DPS,
  OUT_MAILSORT,
  OUT_POSTCODETYPE,
  OUT_HOUSEHOLDCOUNT,
  OUT_SPARE,  // 11: never filled, never written
  OUT_AUTHORITY,
  OUT_CONSTITUENCY,
  OUT_TVREGION,
  OUT_GRIDEAST,
  OUT_GRIDNORTH,
  OUT_LATITUDE,
  OUT_LONGITUDE,
  OUT_STDCODE,
  OUT_WARDCODE,
  OUT_WARDNAME,
  OUT_NHSCODE,
  OUT_NHSNAME,
  OUT_NHSREGION,
  OUT_NHSREGIONCODE,
  OUT_CHANGED,
  OUT_CENSUSCODE,
  OUT_AFFLUENCE,
  OUT_LIFESTAGE,
  OUT_ADDITIONALCENSUSINFO,
  OUT_OCCUPANCY,
  OUT_OCCUPANCYDESCRIPTION,
  OUT_ADDRESSTYPE,
  OUT_ADDRESSTYPEDESCRIPTION,
  OUT_PCTCODE,
  OUT_PCTNAME,
  OUT_EERCODE,
  OUT_EERNAME,
  OUT_URBANRURALCODE,
  OUT_URBANRURALNAME,
  OUT_LEACODE,
  OUT_LEANAME,
  OUT_UDPRN  // 43
};

#ifdef __cplusplus
}
#endif

#endif
