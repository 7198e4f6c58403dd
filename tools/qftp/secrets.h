// Secrets given to qftp on its command line or in its environment, taken out of the places
// other local users (ps, /proc/PID/cmdline, /proc/PID/environ) or child programs could read.
#pragma once

#include <optional>
#include <string>

namespace qftp {

/// Overwrites the passwords in the process's own argument memory: the value of -p or
/// --password (separate, attached as -pSECRET or in a bundle like -qpSECRET, or
/// --password=SECRET) and the password of every URL (scheme://USER:PASSWORD@HOST/...). Options
/// end at "--". Called first thing in main, on argv itself, after a copy of it was made.
void BlankSecretsInArguments(int argc, char** argv);

/// Takes QFTP_PASSWORD out of the environment: its bytes are overwritten where the process
/// received them and the variable is removed, so neither /proc/PID/environ nor a program qftp
/// starts sees it. Returns the value it had.
std::optional<std::string> TakeEnvironmentPassword();

}  // namespace qftp
