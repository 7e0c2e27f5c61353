// File stamps: what tells a changed file or directory apart, and why a
// stamp taken right after a change is not trusted.
#include "base/file_stamp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <string>

namespace vantrel::base {
namespace {

namespace fs = std::filesystem;

TEST(FileStamp, TellsKindsAndChangesApartAndTrustsOnlySettledTimes) {
  std::string pattern = (fs::temp_directory_path() / "vantrel-stamp-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const fs::path file = dir / "a.rs";
  std::ofstream(file) << "struct A;";
  fs::create_symlink(file, dir / "link.rs");

  auto stamp = file_stamp(file, Links::Follow);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->kind, FileKind::Regular);
  EXPECT_EQ(stamp->size, 9u);
  EXPECT_EQ(file_stamp(dir, Links::Follow)->kind, FileKind::Directory);
  EXPECT_EQ(file_stamp(dir / "link.rs", Links::Follow), stamp);
  EXPECT_EQ(file_stamp(dir / "link.rs", Links::Stop)->kind, FileKind::Other);
  EXPECT_FALSE(file_stamp(dir / "none.rs", Links::Follow));

  // Just written: not settled. Dating the file back an hour does not make
  // it so, as its status-change time moves to now.
  EXPECT_FALSE(settled(*stamp));
  const timespec hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), hour_ago, 0), 0);
  auto dated = file_stamp(file, Links::Follow);
  EXPECT_NE(dated, stamp);
  EXPECT_FALSE(settled(*dated));
  EXPECT_TRUE(settled(*dated, /*margin_ns=*/-1'000'000'000));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vantrel::base
