// The data directory handed to the engine: a path of up to 2048 characters
// ending in '/', or empty when no data directory was found.
extern "C" {
char TVXDir[2049];
}
