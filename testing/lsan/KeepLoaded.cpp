// Linked into the test programs of the sanitizer trees: libraries are never unloaded, so that a
// leak inside one that the program loaded and let go (a graphics driver, a Qt plugin) is
// reported with its module's name and frames instead of "<unknown module>". Of ours only the
// download and sound libraries unload theirs, whose own tests leave this out.
extern "C" int dlclose(void* /*handle*/) { return 0; }
