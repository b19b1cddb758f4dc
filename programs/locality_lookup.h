// Postcode lookup with one retry under the replacement of a changed
// postcode; shared by the address-list and address-lookup drivers.
#ifndef TVX_LOCALITY_LOOKUP_H
#define TVX_LOCALITY_LOOKUP_H

// location: a pclocrec holding the postcode; level: the locality number.
// Returns GetPostcode's result, after at most one retry under the
// replacement (then *changed is 1 and the record holds the new postcode).
long LookupLocalityLevel(char *location, int level, int *changed);

#endif
