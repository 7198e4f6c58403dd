// qftp's command line: where options may stand, what a URL gives, netrc look-ups, sizes with
// units, the checks that replace silent clamping, and the progress line's width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "credentials.h"
#include "options.h"
#include "progress_bar.h"
#include "url.h"

namespace qftp {
namespace {

Options Parse(const std::vector<std::string>& argv, const char* env_password = nullptr) {
  return ParseOptions(argv, env_password);
}

std::string UsageMessage(const std::vector<std::string>& argv) {
  try {
    Parse(argv);
  } catch (const UsageError& e) {
    return e.message;
  }
  return "(accepted)";
}

TEST(QftpCommandLine, OptionsBeforeOrAfterTheCommand) {
  for (const auto& argv : std::vector<std::vector<std::string>>{
           {"-H", "h", "-qv", "--active", "ls", "/pub"},
           {"ls", "/pub", "-H", "h", "--active", "-q", "-v"},
           {"-H", "h", "ls", "-qv", "/pub", "--active"},
       }) {
    const Options o = Parse(argv);
    EXPECT_EQ(o.command, "ls");
    EXPECT_EQ(o.args, std::vector<std::string>{"/pub"});
    EXPECT_EQ(o.host, "h");
    EXPECT_TRUE(o.quiet && o.verbose && o.active);
  }
  // "--" ends the options: a name with a leading dash is an argument.
  EXPECT_EQ(Parse({"-H", "h", "rm", "--", "-odd.txt"}).args, std::vector<std::string>{"-odd.txt"});
  EXPECT_TRUE(Parse({"-H", "h", "mkdir", "/a/b", "--no-recursive"}).no_recursive);
}

TEST(QftpCommandLine, BadValuesAreUsageErrorsNotClamped) {
  const std::vector<std::vector<std::string>> refused = {
      {"-P", "70000", "-H", "h", "ls"},
      {"--timeout", "5", "-H", "h", "ls"},
      {"--keepalive-sec", "10", "-H", "h", "ls"},
      {"--replace", "sometimes", "-H", "h", "ls"},
      {"--max-speed", "10q", "-H", "h", "ls"},
      {"--ftps", "--ftps-implicit", "-H", "h", "ls"},
      {"-H", "h", "ls", "a", "b"},
      {"-H", "h", "mv", "a"},
      {"-H", "h", "frobnicate"},
      {},
  };
  for (const auto& argv : refused) {
    EXPECT_NE(UsageMessage(argv), "(accepted)") << (argv.empty() ? "" : argv[0]);
  }
}

TEST(QftpCommandLine, HelpAndVersionExitEarly) {
  for (const auto& argv : std::vector<std::vector<std::string>>{
           {"--help"}, {"download", "--help"}, {"--version"}}) {
    EXPECT_THROW(Parse(argv), EarlyExit) << argv[0];
  }
  try {
    Parse({"download", "--help"});
  } catch (const EarlyExit& e) {
    EXPECT_NE(e.text.find("REMOTE_LIST LOCAL_LIST"), std::string::npos) << e.text;
  }
}

TEST(QftpCommandLine, SizesWithUnits) {
  struct Case {
    const char* text;
    double plain_unit;
    double bytes;  // < 0: refused
  };
  const Case cases[] = {
      {"512", 1, 512},          {"10k", 1, 10240},        {"10K", 1, 10240},
      {"1.5M", 1, 1572864},     {"1G", 1, 1073741824},    {"2MiB", 1, 2097152},
      {"100", 1024, 102400},    {"0", 1024, 0},           {"10kb", 1, -1},
      {"-5", 1, -1},            {"k", 1, -1},             {"", 1, -1},
  };
  for (const Case& c : cases) {
    if (c.bytes < 0) {
      EXPECT_THROW(ParseSize("--x", c.text, c.plain_unit), UsageError) << c.text;
    } else {
      EXPECT_EQ(ParseSize("--x", c.text, c.plain_unit), c.bytes) << c.text;
    }
  }
  const Options o = Parse({"--max-speed", "1.5M", "--max-size", "500k", "-H", "h", "ls"});
  EXPECT_EQ(o.transfer.max_speed_kib, 1536);
  EXPECT_DOUBLE_EQ(*o.transfer.max_size_mib, 500.0 / 1024);
}

TEST(QftpCommandLine, UrlsGiveTheServerAndThePath) {
  struct Case {
    const char* url;
    int security;
    const char* host;
    int port;  // 0: none
    const char* user;
    const char* password;
    const char* path;
  };
  const Case cases[] = {
      {"ftp://example.org/pub/a.txt", 0, "example.org", 0, "", "", "/pub/a.txt"},
      {"FTP://u@h:2121/", 0, "h", 2121, "u", "", "/"},
      {"ftps://u:p%40ss@h/dir/with%20blank/", 2, "h", 0, "u", "p@ss", "/dir/with blank/"},
      {"ftp://u:a@b@h/x", 0, "h", 0, "u", "a@b", "/x"},  // the last "@" ends the user part
      {"ftp://[::1]:2121/x%7Cy", 0, "::1", 2121, "", "", "/x|y"},
      {"ftp://h", 0, "h", 0, "", "", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const FtpUrl url = ParseFtpUrl(c.url);
    EXPECT_EQ(url.security, c.security);
    EXPECT_EQ(url.host, c.host);
    EXPECT_EQ(url.port.value_or(0), c.port);
    EXPECT_EQ(url.user.value_or(""), c.user);
    EXPECT_EQ(url.password.value_or(""), c.password);
    EXPECT_EQ(url.path, c.path);
  }
  for (const char* bad : {"ftp:///x", "ftp://h:0/", "ftp://h:99999/", "ftp://h:2x/",
                          "ftp://[::1/x", "ftp://h/%zz", "ftp://h/%4",
                          // a line break or NUL, encoded or raw, in path, user or password
                          "ftp://h/a%0d%0aDELE%20v", "ftp://h/a%0Av", "ftp://h/v%00.bak",
                          "ftp://u%0d%0aDELE%20v:p@h/", "ftp://u:p%0a@h/", "ftp://h/a\r\nDELE v"}) {
    EXPECT_THROW(ParseFtpUrl(bad), UsageError) << bad;
  }

  // On the command line: the URL's parts fill what the options left open.
  Options o = Parse({"download", "ftp://me:secret@srv:2121/pub/a.txt|ftp://srv/pub/b.txt", "."});
  EXPECT_EQ(o.host, "srv");
  EXPECT_EQ(o.port.value_or(0), 2121);
  EXPECT_EQ(o.user, "me");
  EXPECT_EQ(o.password.value_or(""), "secret");
  EXPECT_EQ(o.args[0], "/pub/a.txt|/pub/b.txt");
  o = Parse({"-p", "given", "ls", "ftp://me:secret@srv/"});
  EXPECT_EQ(o.password.value_or(""), "given");
  EXPECT_NE(UsageMessage({"download", "ftp://a/x|ftp://b/y", "."}), "(accepted)");
  // A URL alone: a folder is listed, a file downloaded into the current folder.
  EXPECT_EQ(Parse({"ftp://srv/pub/"}).command, "ls");
  o = Parse({"ftp://srv/pub/a.txt"});
  EXPECT_EQ(o.command, "download");
  EXPECT_EQ(o.args, (std::vector<std::string>{"/pub/a.txt", "./"}));
}

TEST(QftpCommandLine, NetrcEntries) {
  const std::string netrc =
      "machine other login o password op\n"
      "machine srv login alice password a1\n"
      "machine srv login bob password b2\n"
      "macdef init\ncd /pub\nmachine srv login mallory password m\n\n"
      "default login anon password guest\n";
  struct Case {
    const char* host;
    const char* user;
    const char* login;  // "": no entry
    const char* password;
  };
  const Case cases[] = {
      {"srv", "", "alice", "a1"},      {"srv", "bob", "bob", "b2"},
      {"srv", "carol", "", ""},  // no entry is carol's: not even the default one
      {"elsewhere", "", "anon", "guest"},
      {"other", "", "o", "op"},
      {"init", "", "anon", "guest"},  // words inside a macro are no entries
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + c.user);
    const auto login = NetrcLogin(netrc, c.host, c.user);
    ASSERT_EQ(login.has_value(), *c.login != '\0');
    if (!login) continue;
    EXPECT_EQ(login->first, c.login);
    EXPECT_EQ(login->second, c.password);
  }
  EXPECT_FALSE(NetrcLogin(netrc, "srv", "mallory").has_value());
  EXPECT_FALSE(NetrcLogin("machine a login x password y", "b", "").has_value());
  // One line with tabs, as netrc files are often written.
  const auto tabbed = NetrcLogin("machine\tsrv\tlogin\tu\tpassword\tp", "srv", "");
  ASSERT_TRUE(tabbed.has_value());
  EXPECT_EQ(tabbed->second, "p");
}

TEST(QftpCommandLine, TheProgressLineFitsTheWidth) {
  ProgressFigures f;
  f.index = 3;
  f.total = 12;
  f.percent = 42;
  f.done = 4.2e6;
  f.size = 1e7;
  f.speed = 1 << 20;
  f.left = 5;
  f.name = "a-rather-long-file-name-that-does-not-fit-anywhere.tar.gz";
  for (std::size_t width : {20u, 40u, 80u, 200u}) {
    const std::string line = ProgressLine(f, width);
    EXPECT_LE(line.size(), width - 1) << width;  // the last column would wrap the line
    EXPECT_EQ(line.rfind("[3/12]", 0), 0u) << line;
  }
  EXPECT_NE(ProgressLine(f, 200).find(f.name), std::string::npos);
}

}  // namespace
}  // namespace qftp
