// Leaks inside system libraries that the program does not own; read by the leak sanitizer of
// the sanitizer build and ignored otherwise.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}
