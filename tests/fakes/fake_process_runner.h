// A process runner for tests: records each request with the directory it
// was made in, and lets the test play the program (change files, answer an
// outcome) instead of starting one.
#pragma once

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace moki::testing {

class FakeProcessRunner final : public ProcessRunner {
 public:
  struct Run {
    ChildRequest request;
    std::string directory;
  };
  std::vector<Run> runs;
  // Plays the program; by default it exits with 0 and does nothing.
  std::function<ChildOutcome(const ChildRequest&)> program;
  // Shared with anything else that logs, so a test sees one sequence.
  std::vector<std::string>* log = nullptr;

  ChildOutcome Run(const ChildRequest& request) override {
    char cwd[4096];
    runs.push_back({request, getcwd(cwd, sizeof cwd) ? cwd : ""});
    if (log) log->push_back("Run " + request.program);
    if (program) return program(request);
    ChildOutcome done;
    done.kind = ChildOutcome::Kind::kExited;
    return done;
  }
};

}  // namespace moki::testing
