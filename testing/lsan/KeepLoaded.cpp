// Linked into the test programs of the sanitizer trees: libraries are never unloaded, so that a
// leak inside one that the program loaded and let go (a graphics driver, a Qt plugin) is
// reported with its module's name and frames instead of "<unknown module>". Nothing of ours
// unloads a library.
extern "C" int dlclose(void* /*handle*/) { return 0; }
