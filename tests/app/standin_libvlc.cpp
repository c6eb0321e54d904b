// A stand-in for the player's library (libvlc.so.5): it answers the version
// query the way a distribution's player library of the 3.0 series does.
extern "C" __attribute__((visibility("default"))) const char* libvlc_get_version(void) {
    return "3.0.24 Vetinari";
}
