// The options every fuzz target's AddressSanitizer starts with; ASAN_OPTIONS
// in the environment still adds to them.
//
// clang 14's LeakSanitizer misreads the dynamic TLS range of threads that
// used a dlopen'ed module's thread-local storage (GStreamer's plugins, in
// oxcam's capture) and its tracer dies on the bogus range, ending the run
// (google/sanitizers#1322). Dynamic TLS is left unscanned instead.
extern "C" const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
