// The C++ side of bench/python-door-bench: a door that writes BENCH_TOTAL
// bytes in writes of BENCH_CHUNK bytes and tells on standard error how long
// the writes took. write_door.py is the same door in Python.
#include <moki/door.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  static constexpr moki::DoorInfo kInfo{"write-door", "1.0", ""};
  return moki::RunDoor(kInfo, argc, argv, [](moki::Door& door) {
    const long total = std::atol(std::getenv("BENCH_TOTAL"));
    const long chunk = std::atol(std::getenv("BENCH_CHUNK"));
    const std::string text(static_cast<std::size_t>(chunk), 'x');
    door.StartSession();
    const auto start = std::chrono::steady_clock::now();
    for (long sent = 0; sent < total; sent += chunk) door.Write(text);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "seconds %.6f\n", took.count());
  });
}
