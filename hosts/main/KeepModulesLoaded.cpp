// Built into the sanitized app only: unloading a module does nothing, so LeakSanitizer can
// still name the module a leak was allocated in when it reports at exit.
extern "C" int dlclose(void*) {
    return 0;
}
