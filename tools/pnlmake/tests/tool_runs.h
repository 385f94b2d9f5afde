#pragma once
// pnlmake and pnldump run as a person runs them, in a folder of the test's, and what a panel file
// holds: its streams with their bytes.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "norv/utf16.h"
#include "testing/driver_run.h"
#include "win/com.h"
#include "win/storage.h"

namespace pnlmake_test {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

inline void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

inline drivers::DriverRun Tool(const std::string& program, const fs::path& folder, const std::vector<std::string>& args) {
  return drivers::RunDriver(program, folder, args, {"NORV_ROOT=" + (folder / "root").string()});
}

// What pnldump prints, parsed; a failure when it fails or prints anything else.
inline Json Dumped(const fs::path& folder, const std::vector<std::string>& args) {
  const drivers::DriverRun run = Tool("pnldump", folder, args);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(run.Clean()) << run.output;
  try {
    return Json::parse(run.output);
  } catch (const Json::exception& e) {
    ADD_FAILURE() << e.what() << "\n" << run.output;
    return {};
  }
}

namespace detail {

template <class T>
struct Held {
  T* object = nullptr;
  ~Held() {
    if (object != nullptr) object->Release();
  }
};

inline void ReadStorage(IStorage* storage, const std::string& prefix, std::map<std::string, std::string>& out) {
  Held<IEnumSTATSTG> elements;
  if (FAILED(storage->EnumElements(0, nullptr, 0, &elements.object)) || elements.object == nullptr) return;
  STATSTG stat{};
  while (elements.object->Next(1, &stat, nullptr) == S_OK) {
    const std::u16string name = stat.pwcsName;
    CoTaskMemFree(stat.pwcsName);
    const std::string path = prefix + norv::platform::utf8_from_utf16(name);
    if (stat.type == STGTY_STORAGE) {
      Held<IStorage> inner;
      if (SUCCEEDED(storage->OpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                         &inner.object)))
        ReadStorage(inner.object, path + "/", out);
      continue;
    }
    Held<IStream> stream;
    std::string bytes(std::size_t(stat.cbSize.QuadPart), '\0');
    ULONG read = 0;
    if (SUCCEEDED(storage->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream.object)) &&
        (bytes.empty() || SUCCEEDED(stream.object->Read(bytes.data(), ULONG(bytes.size()), &read))))
      bytes.resize(read);
    out[path] = bytes;
  }
}

}  // namespace detail

// Every stream of a compound file by its path ("Control000/Sequence"), with its bytes; empty
// when the file does not open.
inline std::map<std::string, std::string> Streams(const fs::path& file) {
  std::map<std::string, std::string> streams;
  detail::Held<IStorage> root;
  const std::u16string name = norv::platform::utf16_from_utf8(file.string());
  if (FAILED(StgOpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root.object)))
    return streams;
  detail::ReadStorage(root.object, "", streams);
  return streams;
}

// The streams that differ between two files, or are in one only.
inline std::vector<std::string> DifferentStreams(const fs::path& a, const fs::path& b) {
  const auto first = Streams(a), second = Streams(b);
  std::vector<std::string> differing;
  for (const auto& [name, bytes] : first)
    if (!second.contains(name) || second.at(name) != bytes) differing.push_back(name);
  for (const auto& [name, bytes] : second)
    if (!first.contains(name)) differing.push_back(name + " (new)");
  return differing;
}

}  // namespace pnlmake_test
