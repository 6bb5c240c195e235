/* A stand-in for a libmoki older than the Python package needs: only its
 * version, for the test of what the package says at import. */
const char* moki_version(void) {
  return "3.0.2";
}
