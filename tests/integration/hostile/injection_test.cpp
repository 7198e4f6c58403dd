// Line breaks and NULs in names never become a second command: every public method that puts a
// path, a name or an argument on the control connection, against the three real servers (a bare
// LF is a line end to vsftpd and pure-ftpd; proftpd cuts a name at a NUL), a local name in a
// tree upload, and qftp. (Listed names with a NUL are refused by the tree jobs' name checks; a
// CR or LF cannot survive the listing's line splitting.)
#include <gtest/gtest.h>

#include <quorvi/ftp_library.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "script_runner.h"
#include "test_helpers.h"

namespace quorvi::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct Vector {
  const char* name;
  std::string path;  // below the test user's root
  std::int32_t error;
};

const Vector kVectors[] = {
    {"CR LF", "pub/a\r\nDELE pub/victim", 22000},
    {"LF", "pub/a\nDELE pub/victim", 22000},
    {"CR", "pub/a\rDELE pub/victim", 22000},
    {"NUL", "pub/victim\0.bak"s, 22001},
};

// Each public method that sends a path, with the path in the place it takes.
struct Operation {
  const char* name;
  std::function<void(FtpLibrary&, const std::string& bad, const fs::path& local)> run;
};

const Operation kOperations[] = {
    {"DeleteFile", [](FtpLibrary& f, const std::string& p, const fs::path&) { f.DeleteFile(p); }},
    {"RenameFile from", [](FtpLibrary& f, const std::string& p, const fs::path&) { f.RenameFile(p, "pub/x"); }},
    {"RenameFile to", [](FtpLibrary& f, const std::string& p, const fs::path&) { f.RenameFile("pub/other", p); }},
    {"CreateDirectory", [](FtpLibrary& f, const std::string& p, const fs::path&) { f.CreateDirectory(p, false); }},
    {"RemoveDirectory", [](FtpLibrary& f, const std::string& p, const fs::path&) { f.RemoveDirectory(p); }},
    {"SetCurrentDirectory", [](FtpLibrary& f, const std::string& p, const fs::path&) { f.SetCurrentDirectory(p); }},
    {"GetFtpFileSize", [](FtpLibrary& f, const std::string& p, const fs::path&) { f.GetFtpFileSize(p); }},
    {"GetFtpDirectoryInfo", [](FtpLibrary& f, const std::string& p, const fs::path&) { f.GetFtpDirectoryInfo(p); }},
    {"DownLoadFile", [](FtpLibrary& f, const std::string& p, const fs::path& l) { f.DownLoadFile(p, (l / "got").string()); }},
    {"UpLoadFile", [](FtpLibrary& f, const std::string& p, const fs::path& l) { f.UpLoadFile((l / "up.txt").string(), p); }},
    {"ExeFtpCmd argument", [](FtpLibrary& f, const std::string& p, const fs::path&) { f.ExeFtpCmd("SITE", "CHMOD 644 " + p); }},
    {"ExeFtpCmd command", [](FtpLibrary& f, const std::string& p, const fs::path&) { f.ExeFtpCmd("DELE " + p); }},
};

class Injection : public ::testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override {
    outcome_ = StartServer({GetParam()});
    if (!outcome_.server) {
      if (!outcome_.missing || RunningUnderCi()) FAIL() << outcome_.problem;
      GTEST_SKIP() << outcome_.problem;
    }
    local_ = fs::temp_directory_path() / ("quorvi-hostile-" + std::to_string(::getpid()));
    fs::create_directories(local_);
    std::ofstream(local_ / "up.txt") << "up";
    server().WriteFile("pub/victim", "victim");
    server().WriteFile("pub/other", "other");
  }
  void TearDown() override { fs::remove_all(local_); }
  TestServer& server() { return *outcome_.server; }
  bool VictimAlive() { return ReadAll(server().root() / "pub" / "victim") == "victim"; }

  StartOutcome outcome_;
  fs::path local_;
};

TEST_P(Injection, EveryMethodRefusesLineBreaksAndNulBeforeSending) {
  auto ftp = UserClient(server());
  ASSERT_TRUE(ftp->Connect()) << ftp->ErrorInfo();
  for (const Vector& v : kVectors) {
    for (const Operation& op : kOperations) {
      SCOPED_TRACE(std::string(v.name) + " in " + op.name);
      op.run(*ftp, v.path, local_);
      EXPECT_EQ(ftp->ErrorNumber(), v.error) << ftp->ErrorInfo();
      ASSERT_TRUE(VictimAlive());
    }
  }
  // No command ever named the victim, and the session is as usable as before.
  EXPECT_EQ(Count(ReadAll(server().log_path()), "victim"), 0u);
  EXPECT_EQ(ftp->GetFtpFileSize("pub/victim"), 6) << ftp->ErrorInfo();
}

TEST_P(Injection, UserNameAndPasswordAreRefusedBeforeTheLogin) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.name);
    auto as_user = ClientFor(server(), "ftptest" + v.path.substr(3));
    EXPECT_FALSE(as_user->Connect());
    EXPECT_EQ(as_user->ErrorNumber(), v.error) << as_user->ErrorInfo();
    auto as_password = ClientFor(server(), "ftptest", "ftptest" + v.path.substr(3));
    EXPECT_FALSE(as_password->Connect());
    EXPECT_EQ(as_password->ErrorNumber(), v.error) << as_password->ErrorInfo();
    // The secret is not quoted in the error.
    EXPECT_EQ(as_password->ErrorInfo().find("DELE"), std::string::npos) << as_password->ErrorInfo();
    ASSERT_TRUE(VictimAlive());
  }
}

// A local file whose name holds a line break (Linux allows it) fails alone in a tree upload.
TEST_P(Injection, ATreeUploadSkipsALocalNameWithALineBreak) {
  fs::create_directories(local_ / "tree");
  std::ofstream(local_ / "tree" / "x\nDELE victim") << "x";
  std::ofstream(local_ / "tree" / "ok.txt") << "ok";
  auto ftp = UserClient(server());
  ftp->LocalPath((local_ / "tree").string() + "/");
  ftp->RemotePath("/pub/");
  EXPECT_FALSE(ftp->UpLoad());
  EXPECT_EQ(ReadAll(server().root() / "pub" / "ok.txt"), "ok");
  EXPECT_TRUE(VictimAlive());
  EXPECT_EQ(ftp->ErrorNumber(), 22000) << ftp->ErrorInfo();
}

INSTANTIATE_TEST_SUITE_P(RealServers, Injection,
                         ::testing::Values(ServerKind::Vsftpd, ServerKind::PureFtpd, ServerKind::Proftpd),
                         [](const auto& info) {
                           std::string name = KindName(info.param);
                           std::erase(name, '-');
                           return name;
                         });

// qftp exits non-zero and the victim survives.
QUORVI_SERVER_SUITE(QftpInjection, ServerKind::Vsftpd);

TEST_F(QftpInjection, RmWithALineBreakFails) {
  server().WriteFile("pub/victim", "victim");
  const std::string qftp = std::string(QUORVI_BINARY_DIR) + "/tools/qftp/qftp";
  const std::string port = std::to_string(server().port());
  for (const char* path : {"pub/a\r\nDELE pub/victim", "pub/a\nDELE pub/victim"}) {
    const ScriptResult run = RunScript(
        {qftp, "-q", "-H", server().host(), "-P", port, "-u", "ftptest", "-p", "ftptest", "rm", path},
        {}, std::chrono::seconds(60));
    EXPECT_NE(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.err.find("22000"), std::string::npos) << run.err;
  }
  const ScriptResult url = RunScript(
      {qftp, "-q", "ls", "ftp://ftptest:ftptest@127.0.0.1:" + port + "/pub/a%0d%0aDELE%20pub/victim"},
      {}, std::chrono::seconds(60));
  EXPECT_NE(url.exit_code, 0) << url.out << url.err;
  EXPECT_EQ(ReadAll(server().root() / "pub" / "victim"), "victim");
}

}  // namespace
}  // namespace quorvi::test
