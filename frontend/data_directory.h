// The data-directory search: finds the folder that holds the dataset and
// hands it to the engine in TVXDir (declared in engine/tarvix.h, defined
// here as 2049 bytes: a path of up to 2048 characters ending in "/", or
// empty when no data directory was found), and the line on standard error
// that names the dataset files a request could not open there.
#ifndef TVX_DATA_DIRECTORY_H
#define TVX_DATA_DIRECTORY_H

#ifdef __cplusplus
extern "C" {
#endif

enum { TVXDIR_MAX = 2048 };

// GetDataDir with "TARVIX_DATADIR", "tarvix" and "tarvix.kvo".  When none
// of its folders holds tarvix.kvo and the working directory (where the
// engine then looks, matching names without regard to case) holds none
// either, one line on standard error names TARVIX_DATADIR and the folders
// tried, after each tarvix.kvo among them that is there but cannot be read
// by the user running the program, e.g.
//   parvel: no data folder found: /srv/tarvix/tarvix.kvo cannot be read
//   (Permission denied); set TARVIX_DATADIR to the folder holding
//   tarvix.kvo (tried: /srv/tarvix/, /opt/tarvix/data/, ...)
// (one line).  Only that exact name marks a data folder.
void GetTarvixDataDir(char *dir, int max);
// Tries, in order: the environment variable's value (with a "/" appended
// when it lacks one; an empty value counts as unset), "/opt/<product>/data/",
// "/usr/local/<product>/data/", "/usr/<product>/data/" and "../data/".  The
// first candidate holding the marker file is left in dir (max characters
// and a terminator) and the result is 1; otherwise dir is emptied and the
// result is 0.  A candidate longer than max characters is passed over, never
// cut (a cut path would name another folder).
int GetDataDir(char *dir, int max, const char *variable, const char *product,
               const char *marker);
// 1 when directory + fileName opens for reading, else 0.
int FileExists(const char *directory, const char *fileName);
// Written by a program that answers "Error Opening Files": one line on
// standard error naming the data folder dir (the data directory; the
// working directory when dir is empty) and each dataset file there whose
// absence or unreadability gives that answer, e.g.
//   parvel: dataset files missing or unreadable in /srv/tarvix/: tarvixi.kvo (missing)
// Those files are the main and index files and, when the folder lists
// them, the trigram, UDPRN and census-area files (the engine opens every
// file it lists, matching names without regard to case); when all of these
// can be read, the changes file, opened by its exact name when a postcode
// is not in the dataset.  Nothing is written when that can be read too
// (the answer then has another cause), nor when dir is empty and the
// working directory holds no tarvix.kvo (GetTarvixDataDir has said that no
// data folder was found).
void ReportMissingDataFiles(const char *dir);

#ifdef __cplusplus
}
#endif

#endif
