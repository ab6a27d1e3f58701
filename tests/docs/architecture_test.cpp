// docs/ARCHITECTURE.md names every unit of the sources and of the tests'
// helpers, so that a unit added without a word there is seen.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/fixture_files.h"

namespace tunlin {
namespace {

namespace fs = std::filesystem;

// The names the document writes in backticks, fenced blocks left aside.
std::set<std::string> namesIn(const std::string& document) {
  std::set<std::string> names;
  bool fenced = false;
  std::size_t lineStart = 0;
  while (lineStart < document.size()) {
    std::size_t lineEnd = document.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = document.size();
    const std::string line = document.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    if (line.starts_with("```")) {
      fenced = !fenced;
      continue;
    }
    if (fenced) continue;
    for (std::size_t open = line.find('`'); open != std::string::npos;) {
      const std::size_t close = line.find('`', open + 1);
      if (close == std::string::npos) break;
      names.insert(line.substr(open + 1, close - open - 1));
      open = line.find('`', close + 1);
    }
  }
  return names;
}

// The files under `folder` of the source tree whose unit the document does
// not name: by its name with or without the extension, alone or after the
// folder it lies in.
std::vector<std::string> unnamedUnits(const std::set<std::string>& names,
                                      const std::string& folder) {
  const fs::path root = fs::path(TUNLIN_SOURCE_DIR) / folder;
  std::vector<std::string> unnamed;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) {
      continue;
    }
    const std::string stem = path.stem().string();
    const std::string within = path.parent_path().filename().string() + "/";
    const std::string candidates[] = {stem,          stem + ".h",          stem + ".cpp",
                                      within + stem, within + stem + ".h", within + stem + ".cpp"};
    bool named = false;
    for (const std::string& candidate : candidates) named = named || names.contains(candidate);
    if (!named) unnamed.push_back(fs::relative(path, TUNLIN_SOURCE_DIR).string());
  }
  return unnamed;
}

TEST(Architecture, NamesEveryUnitOfTheSourcesAndOfTheTestsHelpers) {
  const std::set<std::string> names =
      namesIn(testing::fileText(TUNLIN_SOURCE_DIR "/docs/ARCHITECTURE.md"));
  for (const std::string folder : {"src", "tests/support"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(unnamedUnits(names, folder), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace tunlin
