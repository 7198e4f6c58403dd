// How qftp finds the server and the password: a URL (with %-escapes), ~/.netrc or
// --netrc-file, --password-stdin, and the prompt on a terminal, which must not echo.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "script_runner.h"
#include "test_helpers.h"
#include "tmux_session.h"

namespace quorvi::test {
namespace {

namespace fs = std::filesystem;

QUORVI_SERVER_SUITE(QftpLogin, ServerKind::Vsftpd);

std::string Qftp() { return std::string(QUORVI_BINARY_DIR) + "/tools/qftp/qftp"; }

TEST_F(QftpLogin, UrlNetrcAndStdin) {
  server().WriteFile("pub/login/here.txt", "here");
  const fs::path home = server().state_dir().parent_path() / "home";
  fs::create_directories(home);
  std::ofstream(home / ".netrc") << "machine 127.0.0.1 login ftptest password ftptest\n";
  fs::permissions(home / ".netrc", fs::perms(0600));  // one others may read is refused
  std::ofstream(home / "wrong.netrc") << "default login ftptest password nope\n";
  const std::string port = std::to_string(server().port());
  const std::string url = "ftp://ftptest:ftptest@127.0.0.1:" + port + "/pub/log%69n/";
  struct Case {
    const char* name;
    std::string shell;  // run by bash with HOME set
    int exit_code;
  };
  const std::string q = Qftp() + " -q ";
  const Case cases[] = {
      {"URL", q + url, 0},
      {"URL as an argument", q + "ls " + url, 0},
      {"~/.netrc gives user and password", q + "-H 127.0.0.1 -P " + port + " ls /pub/login", 0},
      {"--netrc-file with a wrong password",
       q + "--netrc-file " + (home / "wrong.netrc").string() + " -H 127.0.0.1 -P " + port +
           " ls /pub/login",
       1},
      {"--password-stdin", "echo ftptest | " + q + "--password-stdin -u ftptest ls ftp://127.0.0.1:" +
                               port + "/pub/login/", 0},
      {"no password anywhere, no terminal",
       "HOME=/nonexistent " + q + "-u ftptest -H 127.0.0.1 -P " + port + " ls /pub/login </dev/null", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptResult run =
        RunScript({"/bin/bash", "-c", c.shell}, {{"HOME", home.string()}}, std::chrono::seconds(60));
    EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
    if (c.exit_code == 0) {
      EXPECT_NE(run.out.find("here.txt"), std::string::npos) << run.out << run.err;
    } else {
      EXPECT_NE(run.err.find("error 16530"), std::string::npos) << run.err;  // login refused
    }
  }
}

TEST_F(QftpLogin, ThePromptDoesNotEcho) {
  server().WriteFile("pub/prompt/seen.txt", "seen");
  Tmux tmux(100, "HOME=/nonexistent " + Qftp() + " -q -u ftptest -H 127.0.0.1 -P " +
                     std::to_string(server().port()) + " ls /pub/prompt");
  std::string screen = tmux.WaitFor("Password for ftptest@127.0.0.1:");
  ASSERT_NE(screen.find("Password for ftptest@127.0.0.1:"), std::string::npos) << screen;
  tmux.Keys({"ftptest", "Enter"});
  screen = tmux.WaitFor("QFTP-EXIT=");
  EXPECT_NE(screen.find("QFTP-EXIT=0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("seen.txt"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("ftptest\n"), std::string::npos) << "echoed: " << screen;
}

}  // namespace
}  // namespace quorvi::test
