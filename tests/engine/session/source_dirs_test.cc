// Listing a package's sources: which entries count, and a remembered
// listing that still shows every file added, removed or moved.
#include "engine/session/source_dirs.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

namespace vantrel::engine {
namespace {

namespace fs = std::filesystem;

class SourceDirsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vantrel-dirs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& name) {
    fs::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name) << "struct S;\n";
  }
  /// Sets every directory's modification time an hour back, so that the
  /// next change of an entry shows in its directory's stamp whatever the
  /// file system's clock tick.
  void age_dirs() {
    const timespec hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    utimensat(AT_FDCWD, root_.c_str(), hour_ago, 0);
    for (const auto& entry : fs::recursive_directory_iterator(root_))
      if (entry.is_directory() && !entry.is_symlink()) utimensat(AT_FDCWD, entry.path().c_str(), hour_ago, 0);
  }
  std::vector<std::string> names(const std::vector<fs::path>& files) const {
    std::vector<std::string> out;
    for (const fs::path& file : files) out.push_back(file.lexically_relative(root_).string());
    return out;
  }

  fs::path root_;
};

TEST_F(SourceDirsTest, ListsRustFilesAndLinksToThemSortedByText) {
  write("lib.rs");
  write("a/b.rs");
  write("a-b/c.rs");
  write("notes.txt");
  fs::create_directories(root_ / "dir.rs");
  fs::create_symlink(root_ / "lib.rs", root_ / "linked.rs");
  fs::create_symlink(root_ / "missing.rs", root_ / "dangling.rs");
  fs::create_directory_symlink(root_ / "a", root_ / "z");
  const std::vector<std::string> expected = {"a-b/c.rs", "a/b.rs", "lib.rs", "linked.rs"};
  EXPECT_EQ(names(rust_files_below(root_ / "." / "")), expected);
  SourceDirs dirs;
  EXPECT_EQ(names(dirs.rust_files_below(root_)), expected);
  EXPECT_TRUE(rust_files_below(root_ / "none").empty());
}

TEST_F(SourceDirsTest, ARememberedListingShowsEveryChange) {
  write("lib.rs");
  write("a/b.rs");
  write("a/c/d.rs");
  age_dirs();
  SourceDirs dirs(/*settled_ns=*/-1'000'000'000);  // trusted at once; a session waits two seconds
  EXPECT_EQ(names(dirs.rust_files_below(root_)), (std::vector<std::string>{"a/b.rs", "a/c/d.rs", "lib.rs"}));
  EXPECT_EQ(dirs.size(), 3u);

  write("a/c/e.rs");
  fs::remove(root_ / "a/b.rs");
  EXPECT_EQ(names(dirs.rust_files_below(root_)), (std::vector<std::string>{"a/c/d.rs", "a/c/e.rs", "lib.rs"}));

  age_dirs();
  fs::rename(root_ / "a/c", root_ / "f");
  EXPECT_EQ(names(dirs.rust_files_below(root_)), (std::vector<std::string>{"f/d.rs", "f/e.rs", "lib.rs"}));
  dirs.forget_unvisited();
  dirs.rust_files_below(root_);
  dirs.forget_unvisited();
  EXPECT_EQ(dirs.size(), 3u);  // the root, a, f: a/c is forgotten
}

TEST_F(SourceDirsTest, AListingTakenRightAfterAChangeIsReadAgain) {
  write("lib.rs");
  SourceDirs dirs;
  EXPECT_EQ(names(dirs.rust_files_below(root_)), (std::vector<std::string>{"lib.rs"}));
  // Within the same clock tick the directory may keep its times.
  write("more.rs");
  EXPECT_EQ(names(dirs.rust_files_below(root_)), (std::vector<std::string>{"lib.rs", "more.rs"}));
}

}  // namespace
}  // namespace vantrel::engine
