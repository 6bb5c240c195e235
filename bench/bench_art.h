// Shared by the output benchmarks: a payload of ANSI art (the files Debian's
// ansilove ships, repeated; made-up colour text when they are not there).
#pragma once

#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "drain.h"

namespace moki {

inline constexpr const char* kArtDirectory = "/usr/share/doc/ansilove/examples";

inline void CollectArt(const std::string& dir, std::vector<std::string>& files) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    if (name.size() > 4 && name.substr(name.size() - 4) == ".ans") {
      files.push_back(path);
    } else {
      CollectArt(path, files);
    }
  }
  closedir(d);
}

// The art up to its SAUCE record, with the bytes that AVATAR or the text
// codes would turn into something else made plain, so what is sent is what
// was written, byte for byte.
inline std::string Payload(size_t total, std::string& source) {
  std::vector<std::string> files;
  CollectArt(kArtDirectory, files);
  std::sort(files.begin(), files.end());
  std::string art;
  for (const std::string& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string body = text.str();
    body = body.substr(0, body.find('\x1a'));
    art += body;
  }
  source = files.empty() ? "made-up colour text" : std::to_string(files.size()) + " ansilove files";
  if (art.empty()) {
    for (int i = 0; i < 2000; ++i)
      art += "\x1b[1;3" + std::to_string(i % 8) + "mColour line " + std::to_string(i) + "\r\n";
  }
  for (char& c : art)
    if (c == 1 || c == 6 || c == 7 || c == 11 || c == 12 || c == 22 || c == 23 || c == 24 ||
        c == 25 || c == 26 || c == '\x60')
      c = '.';
  std::string payload;
  while (payload.size() < total) payload += art;
  payload.resize(total);
  return payload;
}

// A payload of plain text instead: lines of words with CR LF, no colour at
// all, as a sysop's .ASC screen or a bulletin is.
inline std::string TextPayload(size_t total) {
  static const char* const kWords[] = {"the",   "caller", "reads", "a",    "bulletin", "of",
                                       "plain", "words",  "on",    "this", "board",    "today"};
  std::string text, line;
  for (size_t i = 0; text.size() < total; ++i) {
    const std::string word = kWords[(i * 7 + i / 5) % 12];
    if (line.size() + word.size() + 1 > 78) {
      text += line + "\r\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  text.resize(total);
  return text;
}

// Art, or with "text" among the words of the command line, plain text.
inline std::string ChosenPayload(size_t total, std::string& source, bool plainText) {
  if (!plainText) return Payload(total, source);
  source = "plain text";
  return TextPayload(total);
}

}  // namespace moki
